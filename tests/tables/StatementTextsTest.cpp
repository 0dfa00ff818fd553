// The statement texts of the table steps, held against the documented example texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextUtil.h"
#include "tables/CopyRules.h"
#include "tables/CreateIndexes.h"
#include "tables/ForeignKeyStatements.h"
#include "tables/TableScript.h"

namespace kestrel {
namespace {

const std::string kDropBlockT =
    "DECLARE irc INTEGER; BEGIN BEGIN irc := 0; SELECT 1 INTO irc FROM dual WHERE EXISTS(SELECT 0 FROM "
    "all_tables "
    "WHERE TABLE_NAME = UPPER('T') AND owner = sys_context('USERENV','CURRENT_SCHEMA')); EXCEPTION WHEN "
    "no_data_found THEN NULL; END; IF irc = 1 THEN EXECUTE IMMEDIATE 'DROP TABLE T CASCADE CONSTRAINTS'; END "
    "IF; END;";

TEST(TableScriptText, TwoColumnTable) {
  const std::vector<std::string> clauses{ColumnClause(" acName\t", "varchar2", "30", "", " ' ' "),
                                         ColumnClause("anQty", "number", "19", "6", "")};
  EXPECT_EQ(
      TableScript("T", clauses),
      kDropBlockT + "\r\n/\r\ncreate table T (acName varchar2(30 char) default ' ',\r\nanQty number(19,6));");
}

TEST(TableScriptText, TypeTable) {
  struct Case {
    const char* type;
    const char* size;
    const char* dec;
    const char* expected;
  };
  const Case cases[] = {
      {"float", "8", "2", "float"},
      {"BLOB", "", "", "BLOB"},
      {"char", "1", "", "char(1 char)"},
      {"clob", "", "", "clob"},
      {"date", "7", "", "date"},
      {" NUMBER ", "19", "6", "NUMBER(19,6)"},
      {"number", "10", "", "number(10,)"},
      {"raw", "16", "", "raw(16)"},
      {" Varchar2\t", "30", "", "Varchar2(30 char)"},
      {"varchar2", "", "", "varchar2( char)"},
      {"varchar2", " 30", "", "varchar2( 30 char)"},  // size exactly as read
      {"timestamp", "", "", "timestamp"},
      {"nvarchar2", "30", "", ""},
      {"integer", "", "", ""},
      {"timestamp(6)", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnTypeText(c.type, c.size, c.dec), c.expected) << "type '" << c.type << "'";
  }
  EXPECT_EQ(ColumnClause("acX", "nvarchar2", "30", "", ""), "acX ");
  EXPECT_EQ(ColumnClause("acX", "integer", "", "", "'n'"), "acX  default 'n'");
  EXPECT_EQ(ColumnClause("acX", "char", "1", "", "   "), "acX char(1 char)");  // blanks only: no default
}

TEST(KeyStatementText, FillUpBlockOfThreeColumns) {
  EXPECT_EQ(FillKeyNullsLines("T", "  acCode,anNo,adDate \r\n"),
            (std::vector<std::string>{"begin", "update T set acCode=' ' where acCode is null;",
                                      "update T set anNo=0 where anNo is null;",
                                      "update T set adDate=null where adDate is null;", "end;"}));
  // A blank after a comma stays in front of the column, which then matches no prefix.
  EXPECT_EQ(FillKeyNullsLines("T", "acA, acB")[2], "update T set  acB=null where  acB is null;");
}

TEST(KeyStatementText, PrimaryKeyAndIndexOfTwoColumns) {
  EXPECT_EQ(PrimaryKeyStatement("T", "K", "acCode,anNo"),
            "alter table T add constraint K primary key(acCode,anNo)");
  EXPECT_EQ(IndexStatement("T", "K", "acCode,anNo", true),
            "create unique index K on T (NLSSORT(acCode,'nls_sort=binary_ci'),anNo)");
  EXPECT_EQ(IndexStatement("T", "K", "anNo", false), "create index K on T (anNo)");
  EXPECT_EQ(UpperAscii(IndexStatement("T", "K", "acCode", false)),
            "CREATE INDEX K ON T (NLSSORT(ACCODE,'NLS_SORT=BINARY_CI'))");
  // Blanks around the list stay in the key statement; a blank after a comma keeps NLSSORT off.
  EXPECT_EQ(PrimaryKeyStatement("T", "K", " acA "), "alter table T add constraint K primary key( acA )");
  EXPECT_EQ(IndexColumnList("acA, acB"), "NLSSORT(acA,'nls_sort=binary_ci'), acB");
}

TEST(KeyStatementText, PrefixesInAnyLetterCase) {
  struct Case {
    const char* column;
    const char* nullDefault;
    bool nlssort;
  };
  const Case cases[] = {{"acName", "' '", true},    {"ACNAME", "' '", true}, {"AcName", "' '", true},
                        {"anNo", "0", false},       {"ANNO", "0", false},    {"adDate", "null", false},
                        {" acName", "null", false}, {"", "null", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(NullDefaultFor(c.column), c.nullDefault) << c.column;
    EXPECT_EQ(IndexColumnExpr(c.column) != c.column, c.nlssort) << c.column;
  }
}

TEST(KeyStatementText, CutsAfterEachComma) {
  const std::string tail(3000, 'x');
  // FillKeyNulls keeps 2000 characters after the comma, IndexColumnList 4000.
  EXPECT_EQ(FillKeyNullsLines("T", "anA," + tail)[2],
            "update T set " + tail.substr(0, 2000) + "=null where " + tail.substr(0, 2000) + " is null;");
  const std::string longTail(5000, 'y');
  EXPECT_EQ(IndexColumnList("anA," + longTail), "anA," + longTail.substr(0, 4000));
  // A column beyond the cut is lost from the block.
  const std::string lost = "anA," + std::string(2000, 'z') + ",anB";
  EXPECT_EQ(FillKeyNullsLines("T", lost).size(), 4u);
}

TEST(ForeignKeyStatementText, TwoColumnKeyAndCascadeCall) {
  EXPECT_EQ(ConstraintName("T", 2), "rT_2");
  EXPECT_EQ(ForeignKeyStatement("T", "rT_2", "acA,anB", "P", "acA,anB", true),
            "alter table T add constraint rT_2 foreign key(acA,anB) references P(acA,anB) on delete cascade "
            "deferrable initially immediate");
  EXPECT_EQ(
      ForeignKeyStatement("T", "rT_1", "acA", "P", "acA", false),
      "alter table T add constraint rT_1 foreign key(acA) references P(acA) deferrable initially immediate");
  EXPECT_EQ(CascadeCall("P", "rT_2,rU_1"),
            "begin update_cascade.on_table('P','rT_2,rU_1',False,False); end;");
}

TEST(CopyRulesText, QueriesAndKeyComparison) {
  EXPECT_EQ(CopyDeleteStatement("tA"), "delete from tA");
  EXPECT_EQ(CopySourceQuery("tA"), "select * from tA");
  EXPECT_EQ(CopyTargetQuery("tA"), "select T.*,T.RowID from tA T");
  // Bytes compare unsigned: a key beginning with a non-ASCII letter is above "9999999".
  EXPECT_FALSE(KeyTakesPlSql("\xC3\x84"));
  EXPECT_TRUE(KeyTakesPlSql(std::string("\x00", 1)));
}

}  // namespace
}  // namespace kestrel
