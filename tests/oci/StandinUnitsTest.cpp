// The stand-in answers the statements of the Supporting Objects scripts and the Migrate page as
// Oracle does: sequences, global temporary tables, stored units kept with their status, and
// anonymous blocks of SQL statements run in order.
#include <gmock/gmock.h>

#include "OciTestSupport.h"

namespace kestrel::test {
namespace {

using testing::HasSubstr;

// The first column of the first row, "" when none, or the error's text.
std::string First(Connection& conn, const std::string& sql) {
  try {
    auto rs = conn.Prepare(sql)->Query();
    Row row;
    return rs->Next(row) ? row.at(0).AsString() : "";
  } catch (const DatabaseError& e) {
    return e.what();
  }
}

struct Step {
  const char* sql;
  const char* outcome;  // "" when it runs; for a query its first value; else the start of Oracle's error
};

void RunSteps(Connection& conn, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    const std::string sql = s.sql;
    const std::string got = sql.starts_with("select") ? First(conn, sql) : Outcome(conn, sql);
    EXPECT_TRUE(got.starts_with(s.outcome) && (*s.outcome != 0 || got.empty()))
        << sql << "\n  gave: " << got << "\n  want: " << s.outcome;
  }
}

class StandinUnits : public OciTest {};

TEST_F(StandinUnits, SequencesGiveNumbersOutsideTransactions) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tDoc (anNo number(9,0))");
  RunSteps(*conn, {{"create sequence sRX_Doc start with 1", ""},
                   {"create sequence sRX_Doc", "ORA-00955"},
                   {"create sequence tDoc", "ORA-00955"},
                   {"select sRX_Doc.currval from dual", "ORA-08002"},
                   {"select sRX_Doc.nextval from dual", "1"},
                   {"select SRX_DOC.NEXTVAL from dual", "2"},
                   {"select sRX_Doc.currval from dual", "2"},
                   {"select 'sRX_Doc.nextval' from dual", "sRX_Doc.nextval"},
                   {"select sNone.nextval from dual", "ORA-02289"},
                   {"create sequence sRX_Line increment by 10 start with 5", ""},
                   {"select sRX_Line.nextval from dual", "5"},
                   {"select sRX_Line.nextval from dual", "15"},
                   {"select count(*) from user_sequences", "2"},
                   {"select last_number from user_sequences where sequence_name = 'SRX_LINE'", "25"},
                   {"select sequence_owner from all_sequences where sequence_name = 'SRX_LINE'", "SCOTT"},
                   {"drop sequence sRX_Line", ""},
                   {"drop sequence sRX_Line", "ORA-02289"},
                   {"select object_type from user_objects where object_name = 'SRX_DOC'", "SEQUENCE"}});
  // A rollback takes the row back, not the number it took.
  conn->SetAutoCommit(false);
  conn->Execute("insert into tDoc values (sRX_Doc.nextval)");
  EXPECT_EQ(First(*conn, "select anNo from tDoc"), "3");
  conn->Rollback();
  EXPECT_EQ(First(*conn, "select count(*) from tDoc"), "0");
  EXPECT_EQ(First(*conn, "select sRX_Doc.nextval from dual"), "4");
}

// Every NEXTVAL of a sequence in one row of a statement gives the same number; the next row, or
// the next statement, the next number.
TEST_F(StandinUnits, NextvalGivesOneNumberPerRow) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tPair (anA number(9,0), anB number(9,0), anC number(9,0))");
  conn->Execute("create sequence sPair");
  conn->Execute("create sequence sOther start with 100");
  conn->Execute("insert into tPair values (sPair.nextval, sOther.nextval, sPair.nextval)");
  conn->Execute("insert into tPair values (sPair.nextval, sPair.nextval, sOther.nextval)");
  conn->Execute("insert into tPair select sPair.nextval, sPair.nextval, anC from tPair");
  std::vector<std::string> rows;
  auto rs = conn->Prepare("select anA, anB, anC from tPair order by anA")->Query();
  for (Row row; rs->Next(row);)
    rows.push_back(row.at(0).AsString() + " " + row.at(1).AsString() + " " + row.at(2).AsString());
  EXPECT_THAT(rows, testing::ElementsAre("1 100 1", "2 2 101", "3 3 1", "4 4 101"));
  auto pair = conn->Prepare("select sPair.nextval, sPair.nextval, sPair.currval from dual")->Query();
  Row row;
  ASSERT_TRUE(pair->Next(row));
  EXPECT_EQ(row.at(0).AsString() + " " + row.at(1).AsString() + " " + row.at(2).AsString(), "5 5 5");
  EXPECT_EQ(First(*conn, "select sPair.nextval from dual"), "6");
  // CURRVAL in a row that draws gives the new number, wherever it stands in the row; in a row that
  // does not draw, the session's last.
  conn->Execute("delete from tPair");
  conn->Execute("insert into tPair values (sPair.currval, sPair.nextval, sOther.currval)");
  conn->Execute("insert into tPair select sPair.currval, sOther.currval, sPair.nextval from tPair");
  conn->Execute("insert into tPair values (sPair.currval, sPair.currval, sOther.currval)");
  rows.clear();
  rs = conn->Prepare("select anA, anB, anC from tPair order by anA, anC")->Query();
  for (Row row; rs->Next(row);)
    rows.push_back(row.at(0).AsString() + " " + row.at(1).AsString() + " " + row.at(2).AsString());
  EXPECT_THAT(rows, testing::ElementsAre("7 7 101", "8 101 8", "8 8 101"));
  // A session's first row may read CURRVAL before its NEXTVAL.
  auto other = driver->Connect(Scott());
  EXPECT_EQ(First(*other, "select sOther.currval || ' ' || sOther.nextval from dual"), "102 102");
}

TEST_F(StandinUnits, TemporaryTablesHoldEachSessionsRowsAsLongAsTheyShould) {
  auto one = driver->Connect(Scott());
  auto two = driver->Connect(Scott());
  one->Execute(
      "create global temporary table ttRX_Work (anNo number(5,0), acName varchar2(4)) "
      "on commit preserve rows");
  one->Execute("create global temporary table ttRX_Once (anNo number(5,0))");  // ON COMMIT DELETE ROWS
  EXPECT_THAT(Outcome(*one, "create global temporary table ttRX_Work (a number)"), HasSubstr("ORA-00955"));
  one->SetAutoCommit(false);
  two->SetAutoCommit(false);
  one->Execute("insert into ttRX_Work values (1, 'a')");
  one->Execute("insert into ttRX_Once values (1)");
  two->Execute("insert into ttRX_Work values (2, 'b')");
  two->Execute("insert into ttRX_Work values (3, 'c')");
  EXPECT_EQ(First(*one, "select count(*) from ttRX_Once"), "1");
  one->Commit();
  two->Commit();
  EXPECT_EQ(First(*one, "select sum(anNo) from ttRX_Work"), "1");
  EXPECT_EQ(First(*two, "select sum(anNo) from ttRX_Work"), "5");
  EXPECT_EQ(First(*one, "select count(*) from ttRX_Once"), "0");
  // The column's type holds in a temporary table as in any other.
  EXPECT_THAT(Outcome(*one, "insert into ttRX_Work values (4, 'toolong')"), HasSubstr("ORA-12899"));
  two->Execute("update ttRX_Work set acName = 'z' where anNo = 3");
  two->Execute("delete from ttRX_Work where anNo = 2");
  two->Commit();
  EXPECT_EQ(First(*two, "select acName from ttRX_Work"), "z");
  EXPECT_EQ(First(*one, "select acName from ttRX_Work"), "a");
  // A session's rows end with it.
  one.reset();
  auto three = driver->Connect(Scott());
  EXPECT_EQ(First(*three, "select count(*) from ttRX_Work"), "0");
  EXPECT_EQ(First(*two, "select count(*) from ttRX_Work"), "1");
  EXPECT_EQ(First(*three, "select temporary from user_objects where object_name = 'TTRX_WORK'"), "Y");
  two.reset();
  three->Execute("drop table ttRX_Work");
  EXPECT_THAT(Outcome(*three, "select * from ttRX_Work"), HasSubstr("ORA-00942"));
}

TEST_F(StandinUnits, BlocksRunTheirStatementsInOrderAndStopAtTheFirstFailure) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tK (anNo number(9,0), acIdent varchar2(10))");
  conn->Execute("insert into tK values (null, null)");
  // The key fill-up before the keys, as the Migrate page sends it.
  conn->Execute(
      "begin\nupdate tK set anNo=0 where anNo is null;\nupdate tK set acIdent=' ' where acIdent is "
      "null;\nend;");
  EXPECT_EQ(First(*conn, "select count(*) from tK where anNo = 0 and acIdent = ' '"), "1");
  EXPECT_EQ(Outcome(*conn, "alter table tK add constraint pkK primary key(anNo, acIdent)"), "");
  RunSteps(*conn,
           {{"begin execute immediate 'create sequence sBlock'; execute immediate 'insert into tK values "
             "(sBlock.nextval, ''it''''s'')'; end;",
             ""},
            {"select acIdent from tK where anNo = 1", "it's"},
            {"begin null; end;", ""},
            {"begin dbms_stats.gather_schema_stats('SCOTT'); end;", ""},
            // The second insert breaks the key: the first one is taken back with it.
            {"begin insert into tK values (7, 'x'); insert into tK values (7, 'x'); end;", "ORA-00001"},
            {"select count(*) from tK where anNo = 7", "0"},
            {"begin update tNone set anNo = 1; end;", "ORA-06550"},
            {"begin pMissing; end;", "ORA-06550"},
            {"begin execute immediate 'drop table tNone'; end;", "ORA-00942"}});
}

TEST_F(StandinUnits, UnitsAreValidWhenWhatTheyNameExists) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tDash (anNo number(9,0))");
  RunSteps(
      *conn,
      {{"create or replace procedure pZE_FillDashTables is\nbegin\n  insert into tDash values (1);\nend;",
        ""},
       {"create or replace procedure pBroken is\nbegin\n  pMissing;\nend;", "ORA-24344"},
       {"create or replace procedure pLater is\nbegin\n  pZE_FillDashTables;\n  pNext(1);\nend pLater;",
        "ORA-24344"},
       {"create procedure pZE_FillDashTables is begin null; end;", "ORA-00955"},
       {"create or replace package update_cascade as\n  procedure on_table(p varchar2);\nend;", ""},
       {"create or replace package body update_cascade as\n  procedure on_table(p varchar2) is\n  "
        "s varchar2(10) := 'x; y';\n  begin\n    helper(p);\n  end;\n  procedure helper(p varchar2) is begin "
        "null; end;\nend update_cascade;",
        ""},
       {"create or replace package body pNoSpec as procedure x is begin null; end; end;", "ORA-24344"},
       // Locals, parameters, loop indexes and a collection's methods name no object.
       {"create or replace procedure pLocals(p_from in number, p_list varchar2) is\n"
        "  type tList is table of number;\n  l_items tList := tList();\n  l_total number;\nbegin\n"
        "  l_items.extend;\n  for r in (select anNo from tDash where anNo > p_from) loop\n"
        "    l_total := nvl(l_total, 0) + r.anNo;\n  end loop;\n  update tDash set anNo = 0 where anNo is "
        "null;\n"
        "end;",
        ""},
       {"create or replace trigger trDashU before insert or update of anNo on tDash for each row\n"
        "begin\n  :new.anNo := nvl(:new.anNo, 0);\nend;",
        ""},
       {"create or replace type tNums as table of number;", ""},
       {"create or replace trigger trDash before insert on tDash for each row\nbegin :new.anNo := 2; end;",
        ""},
       {"create or replace trigger trNone before insert on tNone for each row\nbegin null; end;",
        "ORA-00942"},
       {"create or replace view vDash as select anNo from tDash", ""},
       {"create or replace view vNone as select a from tNone", "ORA-00942"},
       {"create or replace force view vLater as select anNo from tLater", "ORA-24344"},
       {"select count(*) from user_objects where status = 'INVALID'", "4"},
       {"select count(*) from user_objects where object_type = 'TRIGGER' and status = 'VALID'", "2"},
       {"select object_type from all_objects where object_name = 'UPDATE_CASCADE' and object_type like "
        "'%BODY'",
        "PACKAGE BODY"},
       {"select owner from all_objects where object_name = 'TNUMS'", "SCOTT"},
       {"select text from user_errors where name = 'PBROKEN'",
        "PLS-00201: identifier 'PMISSING' must be declared"},
       {"begin update_cascade.on_table('tA'); end;", ""},
       {"begin pZE_FillDashTables; end;", ""},
       {"begin pBroken; end;", "ORA-06550"},
       {"alter procedure pBroken compile", "ORA-24344"},
       {"alter procedure pGone compile", "ORA-04043"},
       // What was missing arrives; a compile sees it, and the schema's compile takes the rest.
       {"create or replace procedure pMissing is begin null; end;", ""},
       {"create or replace procedure pNext(n number) is begin null; end;", ""},
       {"create table tLater (anNo number(9,0))", ""},
       {"alter procedure pBroken compile", ""},
       {"select count(*) from user_objects where status = 'INVALID'", "3"},
       {"begin dbms_utility.compile_schema('SCOTT', False); end;", ""},
       {"select count(*) from user_objects where status = 'INVALID'", "1"},
       {"select object_name from user_objects where status = 'INVALID'", "PNOSPEC"},
       // What a unit names going away makes it INVALID again.
       {"drop table tDash", ""},
       {"select status from user_objects where object_name = 'PZE_FILLDASHTABLES'", "INVALID"},
       {"select status from user_objects where object_name = 'VDASH'", "INVALID"},
       {"drop procedure pMissing", ""},
       {"select status from user_objects where object_name = 'PBROKEN'", "INVALID"},
       {"drop procedure pMissing", "ORA-04043"},
       {"drop package update_cascade", ""},
       {"select count(*) from user_objects where object_name = 'UPDATE_CASCADE'", "0"}});
}

}  // namespace
}  // namespace kestrel::test
