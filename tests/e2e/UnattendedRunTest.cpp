// The unattended run ("/A") end to end: on the fakes, a small but complete catalogue as snapshot
// and script files beside the executable, every page processed, the window closed by the run,
// then the close sequence as the window runs it; and on the shared sample site, with the real
// drivers (SQLite's ODBC driver as SQL Server, the stand-in as Oracle), /CHECK and then /A.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "OciStandin.h"
#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "db/Password.h"
#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "programmability/OraInterActives.h"
#include "programmability/SupportObjects.h"
#include "programmability/Validation.h"
#include "support/FakeUi.h"
#include "support/SampleSiteFixture.h"
#include "support/TestContext.h"
#include "tables/TableScript.h"
#include "wizard/CheckCommand.h"
#include "wizard/Wizard.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// The 29 keys as the window writes them, with the values of this run.
// CopySessions=1: the test doubles keep one transaction for all their connections, so the run
// copies on the wizard's own session (the copy over several sessions is tested on the stand-in).
std::string SettingsFile(const std::string& clientIni, const std::string& clientExe) {
  // Test 1 compares MgrKestrel.ini after the window closes with this same text, so the key order,
  // the section order and the CRLF endings must match what the settings writer produces byte for
  // byte. The two paths are spliced in so that the settings point at files inside this test's
  // folder.
  return "[Connect]\r\nConnectSQL=1\r\nConnectORA=1\r\nSQLServer=srcsrv\r\nSQLDatabase=TESSARON\r\n"
         "SQLUsername=sa\r\nSQLPassword=sapw\r\nORAHost=db1\r\nORAPort=1521\r\nORASID=XE\r\n"
         "ORAUsername=system\r\nORAPassword=manager\r\n"
         "[Create]\r\nCreateORAUser=1\r\nCreateORAUserAll=1\r\nCreateORADatabase=1\r\nORAUserUsername=AD\r\n"
         "ORAUserPassword=\r\neORADatabaseName=sales\r\n"
         "[Migrate]\r\nCopySessions=1\r\nMigrateTablesCreateTables=1\r\nMigrateTablesCopyRows="
         "1\r\nMigrateTablesCreateIndexes="
         "1\r\n"
         "MigrateTablesCreateRIs=1\r\nMigrateProgramSupportObjects=1\r\nMigrateProgramSQLObjects=1\r\n"
         "MigrateProgramSQLis=1\r\nMigrateValidation=1\r\nMigrateTessaronIni=1\r\n"
         "MigrateTessaronIniText=" +
         clientIni + "\r\nFinishTessaronExe=" + clientExe + "\r\n[Finish]\r\nFinishTessaronExe=1\r\n";
}

// Each test gets a fresh TestContext and a Wizard bound to its context. The constructor writes the
// catalogue files and the source tables first, so a test body only needs to add MgrKestrel.ini, or
// remove a file, before calling FormCreate.
class UnattendedRunTest : public ::testing::Test {
 protected:
  // The catalogue and source are written before the Oracle side and the client settings are set
  // up; nothing here touches the Wizard, which reads these files only when FormCreate runs.
  UnattendedRunTest() {
    WriteCatalogue();
    WriteSource();
    // USERS is the only tablespace offered, and it is the one the expected CREATE USER statements
    // name as their default tablespace.
    t.oracle.SetTablespaces({{"USERS", 100.0}});
    // The folder name contains a blank, so the client settings path has a space in it; test 1
    // checks that the launch argument keeps it unquoted.
    std::filesystem::create_directory(t.PathOf("client settings"));
    // The client settings start with ServerName=mssql01 and no DataBaseName. Test 1 expects
    // ServerName rewritten and DataBaseName added inside [Database], with [User] kept; test 2
    // expects this text unchanged.
    t.WriteFile("client settings/Tessaron.ini", "[Database]\r\nServerName=mssql01\r\n[User]\r\nName=AD\r\n");
  }

  // The tables are listed here as tParent, tChild, tRX_SQLiStep, but the expected statements
  // handle them as tChild, tParent, tRX_SQLiStep, so the run does not follow this listing order.
  void WriteCatalogue() {
    t.WriteSnapshot("MigrateTables.vtd", {{"TableName"}, {{"tParent"}, {"tChild"}, {"tRX_SQLiStep"}}});
    // Each row becomes one column in the expected CREATE TABLE. For example, varchar2 with 10
    // becomes VARCHAR2(10 CHAR), number with 10 and 0 becomes NUMBER(10,0), and clob stays CLOB
    // with no size.
    t.WriteStructuresSnapshot({{"tParent", 1, "acCode", "varchar2", "10", "", "", "T"},
                               {"tParent", 2, "acName", "varchar2", "30", "", "", ""},
                               {"tChild", 1, "anNo", "number", "10", "0", "", "T"},
                               {"tChild", 2, "acParent", "varchar2", "10", "", "", ""},
                               {"tRX_SQLiStep", 1, "acKey", "varchar2", "7", "", "", "T"},
                               {"tRX_SQLiStep", 2, "anNo", "number", "5", "0", "", "T"},
                               {"tRX_SQLiStep", 3, "acView", "char", "1", "", "", ""},
                               {"tRX_SQLiStep", 4, "acSetOf", "char", "1", "", "", ""},
                               {"tRX_SQLiStep", 5, "acDescr", "varchar2", "255", "", "", ""},
                               {"tRX_SQLiStep", 6, "acSQLExp", "clob", "", "", "", ""},
                               {"tRX_SQLiStep", 7, "acSQLExport2", "clob", "", "", "", ""}});
    // The two rows marked T,T become ALTER TABLE ... PRIMARY KEY, each preceded by an update that
    // fills nulls in the key column. ixChildParent becomes a CREATE INDEX on NLSSORT(ACPARENT).
    // tRX_SQLiStep has no index rows, so Create Indexes issues nothing for it.
    t.WriteIndexesSnapshot({{"tParent", 1, "acCode", "pkParent", "T", "T"},
                            {"tChild", 1, "anNo", "pkChild", "T", "T"},
                            {"tChild", 2, "acParent", "ixChildParent", "", ""}});
    // This single reference from tChild.acParent to tParent.acCode becomes the foreign key
    // RTCHILD_1 with ON DELETE CASCADE, followed by an update_cascade.on_table call for tParent.
    t.WriteRIsSnapshot({{"tChild", "acParent", 1, 1, "tParent", "acCode", "T", "T"}});
    // pZE_FillDashTables ends with a "/" line that is not in the executed text; pBroken has none.
    // They run as pBroken, then pZE_FillDashTables. Test 1 makes pBroken fail on compile; test 2
    // deletes this whole file.
    t.WriteSnapshot(
        "MigrateSQLs.vtd",
        {{{"Naziv", FieldType::String, 128}, "Tip", {"ORAExp", FieldType::Memo}},
         {{"pZE_FillDashTables", "P",
           "create or replace procedure pZE_FillDashTables is\r\nbegin\r\n"
           "  null;\r\nend;\r\n/\r\n"},
          {"pBroken", "P", "create or replace procedure pBroken is\r\nbegin\r\n  pMissing;\r\nend;"}}});
    // Row ABC/1 matches the source row that Copy Rows has already copied, so the run looks it up
    // and updates it. Row NEW/2 has no match and is inserted. In the updated row only the two SQL
    // columns change: acView stays "A" and acDescr stays "kept", while the null Variant() replaces
    // acSQLExport2.
    t.WriteSnapshot("MigrateSQLInterActives.vtd",
                    {{{"Kljuc", FieldType::FixedChar, 7},
                      {"Poz", FieldType::SmallInt},
                      {"Pregled", FieldType::FixedChar, 1},
                      {"Vrsta", FieldType::FixedChar, 1},
                      {"Opis", FieldType::String, 255},
                      {"acORAExp", FieldType::Memo},
                      {"acORAExport2", FieldType::Memo}},
                     {{"ABC", 1, "V", "S", "new", "select 1 from dual", Variant()},
                      {"NEW", 2, "V", "S", "added", "select 2 from dual", "select 3 from dual"}}});
    // Not every script runs in the Supporting Objects step. In the expected statements, 0Emu runs
    // inside Create RIs before the foreign key, the empty 3Emu issues nothing, and 6Tmp runs after
    // the ORA Objects. The trailing ";\r\n" does not appear in the executed statements.
    const char* scripts[][2] = {
        {"MigrateSupportObjects0Emu.sql", "create sequence sEmu0;\r\n"},
        {"MigrateSupportObjects1Typ.sql", "create sequence sTyp1;\r\n"},
        {"MigrateSupportObjects2Seq.sql", "create sequence sSeq2;\r\n"},
        {"MigrateSupportObjects3Emu.sql", ""},
        {"MigrateSupportObjects4Tmp.sql", "create global temporary table tTmp4 (a number);\r\n"},
        {"MigrateSupportObjects5Trg.sql", "create sequence sTrg5;\r\n"},
        {"MigrateSupportObjects6Tmp.sql", "create sequence sTmp6;\r\n"},
    };
    // Each script is written beside the executable under its own name.
    for (const auto& s : scripts) t.WriteFile(s[0], s[1]);
  }

  // tRX_User supplies the user carl, who gets a CREATE USER and GRANT DBA like AD. tParent and
  // tChild have two rows each, which gives the two inserts per table and the count of 2.
  // tRX_SQLiStep has the single ABC row that the InterActives step later updates.
  void WriteSource() {
    t.sqlServer.CreateTable("tRX_User", {{"acUserID"}, {{"carl"}}});
    t.sqlServer.CreateTable("tParent",
                            {{{"acCode", FieldType::String, 10}, {"acName", FieldType::String, 30}},
                             {{"P1", "one"}, {"P2", "two"}}});
    t.sqlServer.CreateTable("tChild", {{{"anNo", FieldType::Integer}, {"acParent", FieldType::String, 10}},
                                       {{1, "P1"}, {2, "P2"}}});
    t.sqlServer.CreateTable("tRX_SQLiStep", {{{"acKey", FieldType::String, 7},
                                              {"anNo", FieldType::Integer},
                                              {"acView", FieldType::String, 1},
                                              {"acSetOf", FieldType::String, 1},
                                              {"acDescr", FieldType::String, 255},
                                              {"acSQLExp", FieldType::Memo},
                                              {"acSQLExport2", FieldType::Memo}},
                                             {{"ABC", 1, "A", "B", "kept", "select 1", "select 2"}}});
  }

  // FormCreate receives this path, and the settings, catalogue, log and report files are all
  // expected in its folder.
  std::string Exe() const { return t.PathOf("MgrKestrel"); }
  std::string ClientIni() const { return t.PathOf("client settings/Tessaron.ini"); }
  // The executable is never created here; the test checks only the shell-open request that the UI
  // records.
  std::string ClientExe() const { return t.PathOf("Tessaron55.ORA.exe"); }

  // t is declared before w, so the context exists before the Wizard is built from t.ctx, because
  // members are constructed in declaration order.
  TestContext t;
  Wizard w{t.ctx};
};

// The error-log file's lines that carry a timestamp.
std::vector<std::string> TimedLines(const std::string& log) {
  // The result keeps only the lines containing " at: ", which are the Start and Finish stamps, so
  // the order of steps can be compared without the error blocks in between.
  std::vector<std::string> out;
  for (const std::string& line : SplitLines(log))
    if (line.find(" at: ") != std::string::npos) out.push_back(line);
  return out;
}

TEST_F(UnattendedRunTest, RunsEveryPageInOrderAndClosesTheWindow) {
  // The settings are written here rather than in the fixture because test 2 uses the same settings
  // but changes the catalogue instead.
  t.WriteFile("MgrKestrel.ini", SettingsFile(ClientIni(), ClientExe()));
  // A unit created with compilation errors: logged, and the run goes on.
  t.oracle.FailWhen("procedure pBroken", "ORA-24344: success with compilation error", 24344);

  // FormCreate only takes the /A switch; the run itself happens on the first paint, which is why
  // test 2 sees its error come out of FormPaint.
  w.FormCreate({"/A"}, Exe());
  w.FormPaint();

  // This is an ASSERT because every check below assumes the run reached the end and closed the
  // window.
  ASSERT_TRUE(t.ui.closed);
  EXPECT_EQ(t.ui.events.back().kind, UiEvent::Kind::CloseWindow);
  // No error box appears even though pBroken failed to compile; that failure goes only to the
  // error log, which is checked below.
  EXPECT_TRUE(t.ui.errorBoxes.empty());

  const std::string grantsTo = " TO sales";
  const std::string tablespaces = " DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP";
  // ElementsAreArray requires this exact sequence, so any extra, missing or reordered Oracle
  // statement fails the test. AD comes from ORAUserUsername, carl from tRX_User, and sales is the
  // schema owner.
  std::vector<std::string> expected = {
      // Connect
      "alter session set NLS_SORT=BINARY_CI",
      "alter session set NLS_COMP=LINGUISTIC",
      "alter session set NLS_LENGTH_SEMANTICS=CHAR",
      "alter session set NLS_DATE_FORMAT = 'yyyy/mm/dd hh24:mi:ss'",
      "set constraints all deferred",
      // Create: the page's tablespace list, then users, owner, grants, schema
      t.ctx.orasqTablespace.SQL(),
      "SELECT Count(*) FROM all_users WHERE USERNAME = UPPER(:1)",
      "CREATE USER AD IDENTIFIED BY " + DefaultUserPassword() + tablespaces,
      "GRANT DBA TO AD",
      "SELECT Count(*) FROM all_users WHERE USERNAME = UPPER(:1)",
      "CREATE USER carl IDENTIFIED BY " + DefaultUserPassword() + tablespaces,
      "GRANT DBA TO carl",
      "SELECT Count(*) FROM all_users WHERE USERNAME = UPPER(:1)",
      "CREATE USER sales IDENTIFIED BY " + DefaultUserPassword() + tablespaces,
  };
  // Thirteen grants, all to the schema owner sales, follow its CREATE USER; AD and carl each get
  // only GRANT DBA.
  for (const char* p :
       {"CREATE TABLE", "CREATE PROCEDURE", "CREATE TRIGGER", "SELECT ANY TABLE", "INSERT ANY TABLE",
        "UPDATE ANY TABLE", "DELETE ANY TABLE", "CREATE MATERIALIZED VIEW", "CREATE USER", "ALTER USER",
        "GRANT ANY PRIVILEGE", "GRANT ANY ROLE", "DBA"})
    expected.push_back(std::string("GRANT ") + p + grantsTo);
  // This statement is used once, for the copy. The InterActives insert below spells the table as
  // tRX_SQLIStep, so it is written out separately.
  const std::string insertStep =
      "insert into tRX_SQLiStep (ACKEY,ANNO,ACVIEW,ACSETOF,ACDESCR,ACSQLEXP,ACSQLEXPORT2) "
      "values (:1,:2,:3,:4,:5,:6,:7)";
  // These statements follow the grants in the order the run issues them.
  for (const std::string& s : std::vector<std::string>{
           "ALTER SESSION SET CURRENT_SCHEMA = sales",
           // Migrate: Create Tables (the preamble finds the schema already set), after the keys
           // its drops would take with them
           "select c.owner, c.table_name, c.constraint_name, p.table_name, p.owner from all_constraints c "
           "join all_constraints p on p.owner = c.r_owner and p.constraint_name = c.r_constraint_name where "
           "c.constraint_type = 'R' and p.owner = sys_context('USERENV','CURRENT_SCHEMA') order by "
           "p.table_name, c.owner, c.table_name, c.constraint_name",
           UpperAscii(TableDropBlock("tChild")),
           "CREATE TABLE TCHILD (ANNO NUMBER(10,0),\r\nACPARENT VARCHAR2(10 CHAR))",
           UpperAscii(TableDropBlock("tParent")),
           "CREATE TABLE TPARENT (ACCODE VARCHAR2(10 CHAR),\r\nACNAME VARCHAR2(30 CHAR))",
           UpperAscii(TableDropBlock("tRX_SQLiStep")),
           "CREATE TABLE TRX_SQLISTEP (ACKEY VARCHAR2(7 CHAR),\r\nANNO NUMBER(5,0),\r\nACVIEW CHAR(1 CHAR),\r\n"
           "ACSETOF CHAR(1 CHAR),\r\nACDESCR VARCHAR2(255 CHAR),\r\nACSQLEXP CLOB,\r\nACSQLEXPORT2 CLOB)",
           // Copy Rows
           "delete from tChild",
           "select T.*,T.RowID from tChild T",
           "insert into tChild (ANNO,ACPARENT) values (:1,:2)",
           "insert into tChild (ANNO,ACPARENT) values (:1,:2)",
           "select count(*) from tChild",       // each table verified after its commit: its count,
           "select ANNO,ACPARENT from tChild",  // then its content
           "delete from tParent",
           "select T.*,T.RowID from tParent T",
           "insert into tParent (ACCODE,ACNAME) values (:1,:2)",
           "insert into tParent (ACCODE,ACNAME) values (:1,:2)",
           "select count(*) from tParent",
           "select ACCODE,ACNAME from tParent",
           "delete from tRX_SQLiStep",
           "select T.*,T.RowID from tRX_SQLiStep T",
           insertStep,
           "select count(*) from tRX_SQLiStep",
           "select ACKEY,ANNO,ACVIEW,ACSETOF,ACDESCR,ACSQLEXP,ACSQLEXPORT2 from tRX_SQLiStep",
           // Create Indexes
           "begin\r\nupdate tChild set anNo=0 where anNo is null;\r\nend;",
           "ALTER TABLE TCHILD ADD CONSTRAINT PKCHILD PRIMARY KEY(ANNO)",
           "CREATE INDEX IXCHILDPARENT ON TCHILD (NLSSORT(ACPARENT,'NLS_SORT=BINARY_CI'))",
           "begin\r\nupdate tParent set acCode=' ' where acCode is null;\r\nend;",
           "ALTER TABLE TPARENT ADD CONSTRAINT PKPARENT PRIMARY KEY(ACCODE)",
           // Create RIs
           "create sequence sEmu0",
           "ALTER TABLE TCHILD ADD CONSTRAINT RTCHILD_1 FOREIGN KEY(ACPARENT) REFERENCES TPARENT(ACCODE) "
           "ON DELETE CASCADE DEFERRABLE INITIALLY IMMEDIATE",
           "begin update_cascade.on_table('tParent','rtChild_1',False,False); end;",
           // Supporting Objects
           kDropTemporaryTablesBlock,
           "create sequence sTyp1",
           "create sequence sSeq2",
           "create global temporary table tTmp4 (a number)",
           "create sequence sTrg5",
           // ORA Objects, by name
           "create or replace procedure pBroken is\r\nbegin\r\n  pMissing;\r\nend;",
           "create or replace procedure pZE_FillDashTables is\r\nbegin\r\n  null;\r\nend;",
           "create sequence sTmp6",
           // ORA InterActives: the copied row is edited, the new one inserted
           InterActiveLookupQuery("ABC", "1"),
           "update tRX_SQLIStep set ACSQLEXP = :1,ACSQLEXPORT2 = :2 where rowid = :3",
           InterActiveLookupQuery("NEW", "2"),
           "insert into tRX_SQLIStep (ACKEY,ANNO,ACVIEW,ACSETOF,ACDESCR,ACSQLEXP,ACSQLEXPORT2) "
           "values (:1,:2,:3,:4,:5,:6,:7)",
           // ... and the progress file records the table's new count
           "select count(*) from tRX_SQLiStep",
           // Validation
           GatherSchemaStatsBlock("SALES"),
           CompileSchemaBlock("SALES"),
           CompileSchemaBlock("SALES"),
           CompileSchemaBlock("SALES"),
           kFillDashTablesBlock,
       })
    expected.push_back(s);
  // The statement log is compared against the full expected list.
  EXPECT_THAT(t.oracle.Statements(), ElementsAreArray(expected));

  // Ordering by rowid puts the copied-then-updated ABC row before the inserted NEW row.
  EXPECT_EQ(t.oracle.Rows("select acKey, anNo, acView, acDescr, acSQLExp, acSQLExport2 from tRX_SQLiStep "
                          "order by rowid"),
            (std::vector<Row>{{"ABC", 1, "A", "kept", "select 1 from dual", Variant()},
                              {"NEW", 2, "V", "added", "select 2 from dual", "select 3 from dual"}}));
  EXPECT_EQ(t.oracle.Count("tChild"), 2);
  // No transaction is left open, so every step has committed its work.
  EXPECT_FALSE(t.oracle.InTransaction());

  const Form& f = t.ctx.form;
  // Thirteen boxes must be checked, including the three Create-page options that the settings
  // turned on.
  for (const CheckBox* done :
       {&f.cbORAUser, &f.cbORAUserAll, &f.cbORADatabase, &f.cbMigrateTablesCreateTablesDone,
        &f.cbMigrateTablesCopyRowsDone, &f.cbMigrateTablesCreateIndexesDone, &f.cbMigrateTablesCreateRIsDone,
        &f.cbMigrateProgramSupportObjectsDone, &f.cbMigrateProgramSQLObjectsDone, &f.cbMigrateProgramSQLiDone,
        &f.cbMigrateValidationDone, &f.cbMigrateTessaronIniDone, &f.cbFinishTessaronExeDone})
    EXPECT_TRUE(done->Checked());

  // Finish: the client started with the one argument, blanks and all.
  using Open = std::pair<std::string, std::string>;
  // There is exactly one launch, and its single argument is "/INI=" plus the path, with the blank
  // in the path left unquoted.
  EXPECT_EQ(t.ui.shellOpens, (std::vector<Open>{{ClientExe(), "/INI=" + ClientIni()}}));
  // ServerName is now host:port:SID from the settings, and DataBaseName is the schema name; [User]
  // is unchanged.
  EXPECT_EQ(ReadWholeFile(ClientIni()),
            "[Database]\r\nServerName=db1:1521:XE\r\nDataBaseName=sales\r\n[User]\r\nName=AD\r\n");

  // The window's close: error-log file, connections closed, settings written.
  ASSERT_TRUE(w.FormClose());
  // Both sides have zero open connections after the close.
  EXPECT_EQ(t.oracle.OpenConnections(), 0);
  EXPECT_EQ(t.sqlServer.OpenConnections(), 0);
  // The log name comes from kTestFileTimestamp, the file-name form of the test clock's time.
  const std::string logName = std::string("MgrKestrelError_") + kTestFileTimestamp + ".log";
  ASSERT_TRUE(t.FileExists(logName));
  const std::string log = t.ReadFile(logName);
  // This adds up to 16 timed lines: one process start, a Start and a Finish for each of the seven
  // Migrate steps, and one Kestrel Finish. The Create and Validation work writes no stamps of its
  // own.
  std::vector<std::string> timed = {std::string("Kestrel Process Start at: ") + kTestTimestamp};
  for (const char* step : {"Create Tables", "Copy Rows", "Create Indexes", "Create RIs", "Supporting Objects",
                           "ORA Objects", "ORA InterActives"}) {
    timed.push_back(std::string(step) + " Start at: " + kTestTimestamp);
    timed.push_back(std::string(step) + " Finish at: " + kTestTimestamp);
  }
  timed.push_back(std::string("Kestrel Finish at: ") + kTestTimestamp);
  EXPECT_THAT(TimedLines(log), ElementsAreArray(timed));
  // A failed statement is logged as a "=" rule, the statement, a "-" rule, the error text and a
  // closing "=" rule.
  EXPECT_THAT(log, HasSubstr("=====================\r\ncreate or replace procedure pBroken is\r\nbegin\r\n"
                             "  pMissing;\r\nend;\r\n---------------------\r\n"
                             "ORA-24344: success with compilation error\r\n=====================\r\n"));
  // The settings written at close must equal the file that was read, which shows a full round
  // trip.
  EXPECT_EQ(t.ReadFile("MgrKestrel.ini"), SettingsFile(ClientIni(), ClientExe()));
  // The report beside it, with a line for each copied table.
  EXPECT_TRUE(t.FileExists(std::string("MgrKestrelReport_") + kTestFileTimestamp + ".html"));
  // The CSV has a header plus one line per copied table, so three tables give 4 lines.
  const std::string csv = t.ReadFile(std::string("MgrKestrelReport_") + kTestFileTimestamp + ".csv");
  ASSERT_EQ(SplitLines(csv).size(), 4u);
  // Using rfind with position 0 is a starts-with test: tChild's line comes first and begins with
  // this prefix.
  EXPECT_EQ(SplitLines(csv)[1].rfind("tChild,ok,verified,2,2,0,2,0,", 0), 0u);
}

// The settings are the same as in test 1, but the ORA Objects step loses its catalogue file.
TEST_F(UnattendedRunTest, UnabsorbedErrorStopsTheRunWithTheWindowOpen) {
  t.WriteFile("MgrKestrel.ini", SettingsFile(ClientIni(), ClientExe()));
  // Without MigrateSQLs.vtd, the ORA Objects step cannot read its units. Unlike pBroken's compile
  // failure, this error is not absorbed and it ends the run.
  std::filesystem::remove(t.PathOf("MigrateSQLs.vtd"));

  w.FormCreate({"/A"}, Exe());
  // The error escapes FormPaint as a runtime_error whose text names the missing file.
  try {
    w.FormPaint();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("MigrateSQLs.vtd"));
  }

  // The window stays open and the Wizard is no longer busy, so the user can act again.
  EXPECT_FALSE(t.ui.closed);
  EXPECT_FALSE(w.Busy());
  // The run stopped on the Migrate page, after Supporting Objects was done and before ORA Objects
  // was.
  EXPECT_EQ(t.ctx.form.pc.ActivePage(), Page::tsMigrate);
  EXPECT_TRUE(t.ctx.form.cbMigrateProgramSupportObjectsDone.Checked());
  EXPECT_FALSE(t.ctx.form.cbMigrateProgramSQLObjectsDone.Checked());
  // No statement containing dbms_stats reached Oracle.
  EXPECT_FALSE(t.oracle.Received("dbms_stats"));  // later steps and pages did not run
  EXPECT_TRUE(t.ui.shellOpens.empty());
  // The client settings file still holds its original text, because the step that rewrites it
  // comes after the failed one.
  EXPECT_EQ(ReadWholeFile(ClientIni()), "[Database]\r\nServerName=mssql01\r\n[User]\r\nName=AD\r\n");
  // A later paint does not restart the run or throw, and the window still stays open.
  EXPECT_NO_THROW(w.FormPaint());  // later paints do not restart the run
  EXPECT_FALSE(t.ui.closed);
}

// The sample site's planted problems, each where the check and the run name it.
TEST(UnattendedRunOnTheSample, TheCheckPredictsThePlantedProblemsAndTheRunMeetsThem) {
  // The shared sample site is created fresh for this test.
  const sample::SampleSite& site = test::FreshSmallSample(KESTREL_OCI_STANDIN_PATH);
  // OciStandin_Reset is called here and again at the end, so this test's Oracle work is bracketed
  // by the two calls.
  OciStandin_Reset();
  test::UseSampleOracle(site);
  FakeUi ui;
  ui.headless = true;
  std::ostringstream out, err;
  {
    // The drivers are made after Prepare because their connection template and client library come
    // from the configuration that Prepare loads.
    CheckCommand check(ui, site.folder, kTestHostName, TestClock);
    check.Prepare({"/CHECK"}, site.ExePath());
    auto source = MakeOdbcDriver(check.ctx().config.sqlServerConnectionTemplate);
    auto oracle = MakeOciDriver(check.ctx().config.oracleClientLibrary);
    // The same ODBC driver fills both the second and the third slot.
    check.ctx().SetDrivers({oracle.get(), source.get(), source.get()});
    // The check is expected to return 1 because it finds the planted problems; err is printed if
    // the status differs.
    EXPECT_EQ(check.Run(out, err), 1) << err.str();
    // check was declared before the drivers, so it outlives them at the end of this scope; the raw
    // pointers are cleared first so that check never holds a destroyed driver.
    check.ctx().SetDrivers({});
  }
  // Each planted problem must appear in the check's report with its count.
  for (const char* finding :
       {"tHE_SetSubj: 3 rows would be refused", "(too long 3 in ACNAME2 (actual: 74, maximum: 50))",
        "too many digits 1", "orphan rows 2", "(invalid date 1)",
        "tHE_SetColour: 0 rows would be refused, 1 key ", "tHE_SetSize: 0 rows would be refused, 1 key ",
        "account 2nd.shift: refused name"})
    EXPECT_THAT(out.str(), HasSubstr(finding));
  // Nothing but the planted problems: the stand-in's SYS holds every privilege and answers for its
  // tablespaces.
  EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("privilege missing")));
  // Every catalogue and privilege query could be answered, so only the planted problems remain.
  EXPECT_THAT(out.str(), ::testing::Not(HasSubstr("could not be read")));

  // The check's error-log file has the name the run's would have under the test clock.
  std::filesystem::remove(site.folder + "MgrKestrelError_" + kTestFileTimestamp + ".log");
  out.str("");
  // The value -1 is never a real exit status, so it would show if the block exited early.
  int status = -1;
  {
    Context ctx(ui, site.folder, kTestHostName, TestClock);
    Wizard w(ctx);
    // FormCreate loads the configuration, and the drivers are then built from it before the first
    // paint starts the run; the run's report goes to out.
    w.FormCreate({"/A"}, site.ExePath(), out);
    auto source = MakeOdbcDriver(ctx.config.sqlServerConnectionTemplate);
    auto oracle = MakeOciDriver(ctx.config.oracleClientLibrary);
    ctx.SetDrivers({oracle.get(), source.get(), source.get()});
    w.FormPaint();
    w.FormClose();
    // The exit status is read after FormClose, once the run and the close sequence are both
    // complete.
    status = w.ExitStatus();
    // The drivers are cleared before they are destroyed, since the drivers are declared after ctx
    // and die first.
    ctx.SetDrivers({});
  }
  // The run finishes but reports failures, because some rows and objects were refused.
  EXPECT_EQ(status, kExitFailures) << out.str();
  EXPECT_THAT(out.str(), HasSubstr("Refused rows: tHE_SetSubj: 3 of"));
  EXPECT_THAT(out.str(), HasSubstr("Refused rows: tHE_MoveItem: 1 of"));
  EXPECT_THAT(out.str(), HasSubstr("Refused rows: tHE_Move: 1 of"));
  // The run verified 40 tables.
  EXPECT_THAT(out.str(), HasSubstr("40 tables verified"));
  const std::string log = ReadWholeFile(site.folder + "MgrKestrelError_" + kTestFileTimestamp + ".log");
  // Each failure the check predicted also appears in the run's error log.
  for (const char* failure :
       {"User name \"2nd.shift\" is not a plain Oracle identifier", "IXHE_SETCOLOURCODE", "ORA-01452",
        "PKHE_SETSIZE", "ORA-02298: cannot validate (TESSARON.RTHE_MOVEITEM_1)"})
    EXPECT_THAT(log, HasSubstr(failure));
  // The accounts the Create page made are the server's: they log on.
  EXPECT_EQ(std::string(OciStandin_Sql(
                "select count(*) from all_users where username in ('ADMIN', 'CARLA', 'TESSARON')")),
            "3");
  // The environment variables are removed so that later tests in the same process do not see them.
  OciStandin_Reset();
  unsetenv("KESTREL_STANDIN_DATABASE");
  unsetenv("KESTREL_STANDIN_SERVER");
}

}  // namespace
}  // namespace kestrel
