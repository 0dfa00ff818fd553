// "/CHECK" as a scheduler sees it: its exit status, its console lines and the files it leaves,
// on the fake servers. Failure paths are injected (a missing snapshot, an unreachable server, a
// stop signal mid-table) and compared with the run that had none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "base/FileIO.h"
#include "db/SnapshotFile.h"
#include "support/FakeServer.h"
#include "support/FakeUi.h"
#include "support/TestContext.h"
#include "wizard/CheckCommand.h"

namespace kestrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class CheckCommandTest : public testing::Test {
 protected:
  CheckCommandTest() {
    Write("MgrKestrel.ini",
          "[Connect]\r\nConnectSQL=0\r\nConnectORA=0\r\nSQLServer=srcsrv\r\nSQLDatabase=TESSARON\r\n"
          "SQLUsername=sa\r\nSQLPassword=sapw\r\n[Create]\r\neORADatabaseName=sales\r\n");
    Snapshot("MigrateTables.vtd", {{"TableName"}, {{"tA"}}});
    Snapshot("MigrateTableStructures.vtd", {{"TableName",
                                             {"ZapSt", FieldType::SmallInt},
                                             "FieldName",
                                             "ORADataType",
                                             "ORASize",
                                             "ORADec",
                                             "ORADefaultValue",
                                             "Required"},
                                            {{"tA", 1, "anId", "number", "9", "0", "", ""},
                                             {"tA", 2, "acName", "varchar2", "5", "", "", ""}}});
    Snapshot(
        "MigrateTableIndexes.vtd",
        {{"TableName", {"ZapSt", FieldType::SmallInt}, "FieldsName", "IndexName", "ixPrimary", "ixUnique"},
         {{"tA", 1, "anId", "pkA", "T", "T"}}});
    Snapshot("MigrateTableRIs.vtd", {{"TableName",
                                      "FieldName",
                                      {"RefID", FieldType::Integer},
                                      {"RefNo", FieldType::Integer},
                                      "RefTable",
                                      "RefField",
                                      "RefCascadeUpdate",
                                      "RefCascadeDelete"},
                                     {}});
  }

  void Write(const std::string& name, const std::string& text) {
    WriteFileAtomically(dir.Path() + name, text);
  }
  void Snapshot(const std::string& name, const FakeTable& table) {
    WriteSnapshotFile(dir.Path() + name, table.Infos(), table.rows);
  }
  void Source(const std::vector<Row>& rows) {
    sqlServer.CreateTable("tA", {{{"anId", FieldType::Integer}, {"acName", FieldType::String, 20}}, rows});
  }

  int Run(const std::vector<std::string>& extra = {}) {
    CheckCommand check(ui, dir.Path(), kTestHostName, TestClock);
    std::vector<std::string> args{"/CHECK"};
    args.insert(args.end(), extra.begin(), extra.end());
    check.Prepare(args, dir.Path() + "MgrKestrel");
    check.ctx().SetDrivers({&oracle, &sqlServer, &catalogue});
    const int status = check.Run(out, err);
    check.ctx().SetDrivers({});
    return status;
  }
  std::string Read(const std::string& name) const { return ReadWholeFile(dir.Path() + name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir.Path() + name); }

  TempDir dir;
  FakeUi ui;
  FakeOracle oracle;
  FakeSqlServer sqlServer;
  FakeSqlServer catalogue;
  std::ostringstream out, err;
  const std::string stamp = kTestFileTimestamp;
};

TEST_F(CheckCommandTest, ASourceWithNoFindingsExitsZeroAndWritesItsReport) {
  Source({{1, "one"}, {2, "two"}});
  EXPECT_EQ(Run(), 0);
  EXPECT_THAT(out.str(), HasSubstr("Check: 1 table, 2 rows scanned, 0 rows would be refused, 0 values would "
                                   "change, 0 keys and 0 foreign keys would fail\nErrors: 0\nError log: " +
                                   dir.Path() + "MgrKestrelError_" + stamp + ".log\nCheck report: " +
                                   dir.Path() + "MgrKestrelCheck_" + stamp + ".html\n"));
  EXPECT_EQ(Read("MgrKestrelCheck_" + stamp + ".csv"),
            "Table,Column,Finding,Rows,Oracle error,Examples\r\ntA,,rows scanned,2,,\r\n");
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".html"), HasSubstr("Everything fits"));
  const std::string log = Read("MgrKestrelError_" + stamp + ".log");
  EXPECT_THAT(log, HasSubstr("Kestrel Process Start at: "));
  EXPECT_THAT(log, HasSubstr("Kestrel Finish at: "));
  struct stat st {};
  ASSERT_EQ(::stat((dir.Path() + "MgrKestrelCheck_" + stamp + ".html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Read-only: the source saw queries only, and Oracle (not asked for) nothing.
  for (const FakeCall& c : sqlServer.Calls()) EXPECT_TRUE(c.kind != FakeCall::Kind::Execute) << c.sql;
  EXPECT_TRUE(oracle.Calls().empty());
}

// A report read the next morning says when, against what and with which derivation, never a password.
TEST_F(CheckCommandTest, TheReportAndTheConsoleSayWhenAndAgainstWhat) {
  Source({{1, "one"}});
  EXPECT_EQ(Run(), 0);
  const std::string html = Read("MgrKestrelCheck_" + stamp + ".html");
  EXPECT_THAT(html, HasSubstr("<dt>Started</dt><dd>" + std::string(kTestTimestamp) + "</dd>"));
  EXPECT_THAT(html, HasSubstr("<dt>Duration</dt><dd>0:00:0"));
  EXPECT_THAT(html, HasSubstr("<dt>SQL Server</dt><dd>srcsrv, database TESSARON</dd>"));
  EXPECT_THAT(html, Not(HasSubstr("sapw")));
  EXPECT_THAT(out.str(), HasSubstr("Password derivation: the built-in values\n"));
  EXPECT_THAT(Read("MgrKestrelError_" + stamp + ".log"),
              HasSubstr("Password derivation: the built-in values"));
}

// Each table's console line gives its own rows, as its CSV line does: the generated tRX_SysNo
// none, never the count of the table before it.
TEST_F(CheckCommandTest, EachTablesConsoleLineGivesItsOwnRows) {
  Snapshot("MigrateTables.vtd", {{"TableName"}, {{"tA"}, {"tRX_SysNo"}}});
  Source({{1, "one"}, {2, "two"}, {3, "three"}});
  Run();
  EXPECT_THAT(out.str(), ::testing::ContainsRegex("Check tA: 3 rows in "));
  EXPECT_THAT(out.str(), ::testing::ContainsRegex("Check tRX_SysNo: 0 rows in "));
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".csv"), HasSubstr("tRX_SysNo,,rows scanned,0,,"));
}

TEST_F(CheckCommandTest, ARefusedRowExitsOneAndIsNamedByItsKey) {
  Source({{1, "one"}, {2, "too long<&>"}, {3, "   "}});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Read("MgrKestrelCheck_" + stamp + ".csv"),
            "Table,Column,Finding,Rows,Oracle error,Examples\r\n"
            "tA,,rows scanned,3,,\r\n"
            "tA,,rows refused,1,,\r\n"
            "tA,ACNAME,too long,1,\"ORA-12899: value too large for column "
            "\"\"SALES\"\".\"\"TA\"\".\"\"ACNAME\"\" (actual: 11, maximum: 5)\",2\r\n"
            "tA,ACNAME,blank kept,1,,3\r\n");
  EXPECT_THAT(out.str(), HasSubstr("1 row would be refused, 1 value would change"));
  EXPECT_THAT(
      out.str(),
      HasSubstr("  tA: 1 row would be refused, 0 keys and 0 foreign keys would fail (too long 1 in ACNAME "
                "(actual: 11, maximum: 5))\n"));
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".html"), Not(HasSubstr("<&>")));
}

// One finding holds every too-long value of a column and gives the longest one's length, the
// figure its ORA-12899 will give, in the CSV, the HTML and the console alike.
TEST_F(CheckCommandTest, ATooLongFindingGivesTheLongestValuesLength) {
  Source({{1, "sixsix"}, {2, "seventeen chars.."}, {3, "eight..."}});
  EXPECT_EQ(Run(), 1);
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".csv"),
              HasSubstr("tA,ACNAME,too long,3,\"ORA-12899: value too large for column "
                        "\"\"SALES\"\".\"\"TA\"\".\"\"ACNAME\"\" (actual: 17, maximum: 5)\",1;2;3\r\n"));
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".html"), HasSubstr("(actual: 17, maximum: 5)"));
  EXPECT_THAT(out.str(), HasSubstr("(too long 3 in ACNAME (actual: 17, maximum: 5))\n"));
  EXPECT_EQ(out.str().find("actual: 6,"), std::string::npos);
}

TEST_F(CheckCommandTest, AnErrorThatStopsTheCheckExitsTwoWithoutAReport) {
  Source({{1, "one"}});
  ASSERT_EQ(Run(), 0);
  std::filesystem::remove(dir.Path() + "MgrKestrelCheck_" + stamp + ".html");
  std::filesystem::remove(dir.Path() + "MgrKestrelCheck_" + stamp + ".csv");
  // Error-log files are never replaced: the next one would take the name with "_2".
  std::filesystem::remove(dir.Path() + "MgrKestrelError_" + stamp + ".log");

  std::filesystem::remove(dir.Path() + "MigrateTableRIs.vtd");
  EXPECT_EQ(Run(), 2);
  EXPECT_THAT(err.str(), HasSubstr("MigrateTableRIs.vtd"));
  EXPECT_THAT(Read("MgrKestrelError_" + stamp + ".log"), HasSubstr("Error: "));
  EXPECT_FALSE(Exists("MgrKestrelCheck_" + stamp + ".html"));

  sqlServer.Unreachable("Unable to connect: Adaptive Server is unavailable or does not exist");
  EXPECT_EQ(Run(), 2);
  EXPECT_THAT(err.str(), HasSubstr("Adaptive Server is unavailable"));
  EXPECT_FALSE(Exists("MgrKestrelCheck_" + stamp + ".html"));
}

// A stop signal in the middle of a table ends the check at the next row, as an unattended run ends.
TEST_F(CheckCommandTest, AStopSignalMidTableExits130) {
  std::vector<Row> rows;
  for (int i = 1; i <= 12; ++i) rows.push_back({i, "name"});
  Source(rows);
  {
    CheckCommand check(ui, dir.Path(), kTestHostName, TestClock);
    ui.onPump = [&check] { check.ctx().stop.Request(SIGINT); };
    check.Prepare({"/CHECK"}, dir.Path() + "MgrKestrel");
    check.ctx().SetDrivers({&oracle, &sqlServer, &catalogue});
    EXPECT_EQ(check.Run(out, err), 130);
    check.ctx().SetDrivers({});
  }
  EXPECT_THAT(Read("MgrKestrelError_" + stamp + ".log"), HasSubstr("Stopped by signal SIGINT"));
  EXPECT_FALSE(Exists("MgrKestrelCheck_" + stamp + ".html"));
  ui.onPump = nullptr;
  EXPECT_EQ(Run(), 0);
}

// Oracle asked for but not answering: the check goes on and says so in one line.
TEST_F(CheckCommandTest, OracleNotReachedIsOneLine) {
  Write("MgrKestrel.ini",
        "[Connect]\r\nConnectSQL=0\r\nConnectORA=1\r\nSQLServer=srcsrv\r\nSQLDatabase=TESSARON\r\n"
        "SQLUsername=sa\r\nSQLPassword=sapw\r\nORAHost=db1\r\nORAPort=1521\r\nORASID=XE\r\n"
        "ORAUsername=system\r\nORAPassword=manager\r\n");
  oracle.Unreachable("ORA-12545: Connect failed because target host or object does not exist");
  Source({{1, "one"}});
  EXPECT_EQ(Run(), 0);
  EXPECT_THAT(out.str(),
              HasSubstr("Oracle not reached: character set taken as AL32UTF8, free space unknown\n"));
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// Oracle answering: its character set and the free space of the owner's tablespace (read, never
// written), against the size the rows will take.
TEST_F(CheckCommandTest, DataThatDoesNotFitItsTablespaceExitsOne) {
  Write("MgrKestrel.ini",
        "[Connect]\r\nConnectSQL=0\r\nConnectORA=1\r\nSQLServer=srcsrv\r\nSQLDatabase=TESSARON\r\n"
        "SQLUsername=sa\r\nSQLPassword=sapw\r\nORAHost=db1\r\nORAPort=1521\r\nORASID=XE\r\n"
        "ORAUsername=system\r\nORAPassword=manager\r\n[Create]\r\neORADatabaseName=sales\r\n");
  Snapshot("MigrateTableStructures.vtd",
           {{"TableName",
             {"ZapSt", FieldType::SmallInt},
             "FieldName",
             "ORADataType",
             "ORASize",
             "ORADec",
             "ORADefaultValue",
             "Required"},
            {{"tA", 1, "anId", "number", "9", "0", "", ""}, {"tA", 2, "acName", "clob", "", "", "", ""}}});
  oracle.Sql("create table NLS_DATABASE_PARAMETERS (PARAMETER varchar(30), VALUE varchar(30))");
  oracle.Sql("insert into NLS_DATABASE_PARAMETERS values ('NLS_CHARACTERSET', 'EE8MSWIN1250')");
  // The schema owner exists already: its own default tablespace is where the tables go.
  oracle.Sql("create table DBA_USERS (USERNAME varchar(30), DEFAULT_TABLESPACE varchar(30))");
  oracle.Sql("insert into DBA_USERS values ('SALES', 'SALES_DATA')");
  std::vector<Row> rows;
  for (int i = 1; i <= 300; ++i) rows.push_back({i, std::string(4000, 'x')});  // 1.2 MB of LOB data
  Source(rows);

  oracle.SetTablespaces({{"USERS", 100.0}, {"SALES_DATA", 1.0}});
  EXPECT_EQ(Run(), 1);
  EXPECT_THAT(out.str(), HasSubstr("  no space: "));
  EXPECT_THAT(out.str(), HasSubstr(" free in tablespace SALES_DATA\n"));
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".csv"),
              HasSubstr(",SALES_DATA,no space,,ORA-01653: unable to extend table,needed "));
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".html"), HasSubstr("Database character set: EE8MSWIN1250."));
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".html"), HasSubstr("does not fit in 1.0 MB free"));
  // Nothing but reads reached Oracle.
  for (const FakeCall& c : oracle.Calls()) EXPECT_NE(c.kind, FakeCall::Kind::Execute) << c.sql;
}

}  // namespace
}  // namespace kestrel
