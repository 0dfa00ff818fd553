// "/CHECK" as a scheduler sees it, on the sample site with the real drivers (SQLite's ODBC driver
// as SQL Server, the stand-in as Oracle): its exit status, its console lines and the files it
// leaves. Failure paths are injected (a missing snapshot, an unreachable server, a stop signal
// mid-table) and compared with the run that had none.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "OciStandin.h"
#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "sample/SampleDatabase.h"
#include "support/FakeUi.h"
#include "support/SampleSiteFixture.h"
#include "support/TestContext.h"
#include "wizard/CheckCommand.h"

namespace kestrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Every table of the sample at its fewest rows.
constexpr int64_t kCheckRows = 100;

class CheckCommandTest : public testing::Test {
 protected:
  CheckCommandTest()
      : site(sample::PrepareSampleSite({dir.Path() + "site", kCheckRows}, KESTREL_OCI_STANDIN_PATH)) {
    OciStandin_Reset();
    test::UseSampleOracle(site);
    // Oracle is asked for only where a test says so.
    Set("ConnectORA", "0");
  }
  ~CheckCommandTest() override {
    OciStandin_Reset();
    unsetenv("KESTREL_STANDIN_DATABASE");
    unsetenv("KESTREL_STANDIN_SERVER");
  }

  // Gives a key of the settings file another value.
  void Set(const std::string& key, const std::string& value) {
    std::string ini = Read(sample::kSampleSettingsFile);
    const size_t at = ini.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    const size_t from = at + key.size() + 2;
    ini.replace(from, ini.find("\r\n", from) - from, value);
    WriteFileAtomically(site.folder + sample::kSampleSettingsFile, ini, 0600);
  }

  int Run(const std::function<void(CheckCommand&)>& during = {}) {
    CheckCommand check(ui, site.folder, kTestHostName, TestClock);
    if (during) during(check);
    check.Prepare({"/CHECK"}, site.ExePath());
    auto source = MakeOdbcDriver(check.ctx().config.sqlServerConnectionTemplate);
    auto oracle = MakeOciDriver(check.ctx().config.oracleClientLibrary);
    check.ctx().SetDrivers({oracle.get(), source.get(), source.get()});
    const int status = check.Run(out, err);
    check.ctx().SetDrivers({});
    return status;
  }
  std::string Read(const std::string& name) const { return ReadWholeFile(site.folder + name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(site.folder + name); }

  TempDir dir;
  const sample::SampleSite site;
  FakeUi ui;
  std::ostringstream out, err;
  const std::string stamp = kTestFileTimestamp;
};

TEST_F(CheckCommandTest, ASourceWithNoFindingsExitsZeroAndWritesItsReport) {
  test::RemovePlantedProblems(site);
  const std::string source = Read(sample::kSampleSourceFile);
  OciStandin_ResetRoundTrips();
  EXPECT_EQ(Run(), 0) << err.str();
  EXPECT_THAT(out.str(),
              HasSubstr("Check: 40 tables, 413 rows scanned, 0 rows would be refused, 0 values would "
                        "change, 0 keys and 0 foreign keys would fail\nErrors: 0\nError log: " +
                        site.folder + "MgrKestrelError_" + stamp + ".log\nCheck report: " + site.folder +
                        "MgrKestrelCheck_" + stamp + ".html\n"));
  const std::string csv = Read("MgrKestrelCheck_" + stamp + ".csv");
  EXPECT_TRUE(
      csv.starts_with("Table,Column,Finding,Rows,Oracle error,Examples\r\n"
                      "tHE_Calendar,,rows scanned,10,,\r\ntHE_Document,,rows scanned,8,,\r\n"))
      << csv;
  EXPECT_EQ(SplitLines(csv).size(), 41u) << "a line for each table, and nothing else";
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".html"), HasSubstr("Everything fits"));
  const std::string log = Read("MgrKestrelError_" + stamp + ".log");
  EXPECT_THAT(log, HasSubstr("Kestrel Process Start at: "));
  EXPECT_THAT(log, HasSubstr("Kestrel Finish at: "));
  struct stat st {};
  ASSERT_EQ(::stat((site.folder + "MgrKestrelCheck_" + stamp + ".html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Read-only: the source is as it was, and Oracle (not asked for) heard nothing.
  EXPECT_TRUE(Read(sample::kSampleSourceFile) == source);
  EXPECT_EQ(OciStandin_RoundTrips(), 0);
}

// A report read the next morning says when, against what and with which derivation, never a password.
TEST_F(CheckCommandTest, TheReportAndTheConsoleSayWhenAndAgainstWhat) {
  Set("ConnectORA", "1");
  Set("SQLPassword", "sapw");
  EXPECT_EQ(Run(), 1);
  const std::string html = Read("MgrKestrelCheck_" + stamp + ".html");
  EXPECT_THAT(html, HasSubstr("<dt>Started</dt><dd>" + std::string(kTestTimestamp) + "</dd>"));
  EXPECT_THAT(html, HasSubstr("<dt>Duration</dt><dd>0:00:0"));
  EXPECT_THAT(html, HasSubstr("<dt>SQL Server</dt><dd>sample, database TESSARON</dd>"));
  for (const char* password : {"sapw", sample::kSampleSysPassword}) {
    EXPECT_THAT(html, Not(HasSubstr(password)));
    EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".csv"), Not(HasSubstr(password)));
  }
  EXPECT_THAT(out.str(), HasSubstr("Password derivation: the built-in values\n"));
  EXPECT_THAT(Read("MgrKestrelError_" + stamp + ".log"),
              HasSubstr("Password derivation: the built-in values"));
}

// Each table's console line gives its own rows, as its CSV line does: the generated tRX_SysNo
// none, never the count of the table before it.
TEST_F(CheckCommandTest, EachTablesConsoleLineGivesItsOwnRows) {
  Run();
  EXPECT_THAT(out.str(), ::testing::ContainsRegex("Check tRX_SQLiStep: 2 rows in "));
  EXPECT_THAT(out.str(), ::testing::ContainsRegex("Check tRX_SysNo: 0 rows in "));
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".csv"), HasSubstr("\r\ntRX_SysNo,,rows scanned,0,,\r\n"));
}

TEST_F(CheckCommandTest, ARefusedRowExitsOneAndIsNamedByItsKey) {
  EXPECT_EQ(Run(), 1);
  const std::string csv = Read("MgrKestrelCheck_" + stamp + ".csv");
  EXPECT_THAT(csv,
              HasSubstr("\r\ntHE_SetSubj,,rows scanned,23,,\r\n"
                        "tHE_SetSubj,,rows refused,3,,\r\n"
                        "tHE_SetSubj,ACNAME2,too long,3,\"ORA-12899: value too large for column "
                        "\"\"TESSARON\"\".\"\"THE_SETSUBJ\"\".\"\"ACNAME2\"\" (actual: 74, maximum: 50)\","
                        "S-LONG-A;S-LONG-B<&>;S-LONG-C\r\n"));
  EXPECT_THAT(csv, HasSubstr("\r\ntHE_SetSize,ACCODE,blank kept,1,,(1 blank)\r\n"));
  EXPECT_THAT(out.str(), HasSubstr("5 rows would be refused, 2 values would change"));
  EXPECT_THAT(out.str(),
              HasSubstr("  tHE_SetSubj: 3 rows would be refused, 0 keys and 0 foreign keys would fail "
                        "(too long 3 in ACNAME2 (actual: 74, maximum: 50))\n"));
  const std::string html = Read("MgrKestrelCheck_" + stamp + ".html");
  EXPECT_THAT(html, HasSubstr("S-LONG-B&lt;&amp;&gt;"));
  EXPECT_THAT(html, Not(HasSubstr("<&>")));
}

// One finding holds every too-long value of a column and gives the longest one's length (the
// middle of the three, in the order of rows and of keys), the figure its ORA-12899 will give, in
// the HTML and the console as in the CSV above.
TEST_F(CheckCommandTest, ATooLongFindingGivesTheLongestValuesLength) {
  EXPECT_EQ(Run(), 1);
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".html"), HasSubstr("(actual: 74, maximum: 50)"));
  EXPECT_THAT(out.str(), HasSubstr("(too long 3 in ACNAME2 (actual: 74, maximum: 50))\n"));
  for (const char* shorter : {"actual: 52,", "actual: 62,"}) {
    EXPECT_THAT(out.str(), Not(HasSubstr(shorter)));
    EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".csv"), Not(HasSubstr(shorter)));
  }
}

TEST_F(CheckCommandTest, AnErrorThatStopsTheCheckExitsTwoWithoutAReport) {
  ASSERT_EQ(Run(), 1);
  std::filesystem::remove(site.folder + "MgrKestrelCheck_" + stamp + ".html");
  std::filesystem::remove(site.folder + "MgrKestrelCheck_" + stamp + ".csv");
  // Error-log files are never replaced: the next one would take the name with "_2".
  std::filesystem::remove(site.folder + "MgrKestrelError_" + stamp + ".log");

  const std::string ris = Read("MigrateTableRIs.vtd");
  std::filesystem::remove(site.folder + "MigrateTableRIs.vtd");
  EXPECT_EQ(Run(), 2);
  EXPECT_THAT(err.str(), HasSubstr("MigrateTableRIs.vtd"));
  EXPECT_THAT(Read("MgrKestrelError_" + stamp + ".log"), HasSubstr("Error: "));
  EXPECT_FALSE(Exists("MgrKestrelCheck_" + stamp + ".html"));
  WriteFileAtomically(site.folder + "MigrateTableRIs.vtd", ris);
  std::filesystem::remove(site.folder + "MgrKestrelError_" + stamp + ".log");

  // The source's database where no file can be.
  Set("ConnectionString", "Driver=SQLite3;Database=" + site.folder + "no such folder/tessaron.db");
  EXPECT_EQ(Run(), 2);
  EXPECT_THAT(err.str(), HasSubstr("Cannot connect to sample: [SQLite]connect failed"));
  EXPECT_FALSE(Exists("MgrKestrelCheck_" + stamp + ".html"));
}

// A stop signal in the middle of a table ends the check at the next row, as an unattended run ends.
TEST_F(CheckCommandTest, AStopSignalMidTableExits130) {
  EXPECT_EQ(Run([this](CheckCommand& check) { ui.onPump = [&check] { check.ctx().stop.Request(SIGINT); }; }),
            130);
  EXPECT_THAT(Read("MgrKestrelError_" + stamp + ".log"), HasSubstr("Stopped by signal SIGINT"));
  EXPECT_FALSE(Exists("MgrKestrelCheck_" + stamp + ".html"));
  ui.onPump = nullptr;
  std::filesystem::remove(site.folder + "MgrKestrelError_" + stamp + ".log");
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(Exists("MgrKestrelCheck_" + stamp + ".html"));
}

// Oracle asked for but not answering: the check goes on and says so in one line.
TEST_F(CheckCommandTest, OracleNotReachedIsOneLine) {
  test::RemovePlantedProblems(site);
  Set("ConnectORA", "1");
  Set("ORAHost", "standin.invalid");  // the stand-in answers ORA-12545
  EXPECT_EQ(Run(), 0) << err.str();
  EXPECT_THAT(out.str(),
              HasSubstr("Oracle not reached: character set taken as AL32UTF8, free space unknown\n"));
}

// Oracle answering: its character set and the free space of the owner's tablespace (read, never
// written), against the size the rows will take.
TEST_F(CheckCommandTest, DataThatDoesNotFitItsTablespaceExitsOne) {
  test::RemovePlantedProblems(site);
  Set("ConnectORA", "1");
  OciStandin_SetCharacterSets("EE8MSWIN1250", "AL16UTF16");
  // The schema owner exists already: its own default tablespace is where the tables go.
  for (const char* sql :
       {"INSERT INTO STANDIN_ACCOUNTS VALUES ('TESSARON', 'KstrTss', '2024-06-05 07:08:09')",
        "DROP VIEW DBA_USERS",
        "CREATE VIEW DBA_USERS AS SELECT USERNAME, ROWID AS USER_ID, CREATED, CASE USERNAME WHEN 'TESSARON' "
        "THEN "
        "'TESSARON_DATA' ELSE 'USERS' END AS DEFAULT_TABLESPACE, 'TEMP' AS TEMPORARY_TABLESPACE FROM "
        "STANDIN_ACCOUNTS",
        "INSERT INTO DBA_DATA_FILES VALUES ('TESSARON_DATA', 5, 1048576, 'AVAILABLE')",
        "INSERT INTO DBA_FREE_SPACE VALUES ('TESSARON_DATA', 5, 65536)"})
    ASSERT_EQ(std::string(OciStandin_Sql(sql)), "") << sql;
  OciStandin_ResetRoundTrips();
  const std::string before = ReadWholeFile(site.OracleDatabase());

  EXPECT_EQ(Run(), 1);
  EXPECT_THAT(out.str(), HasSubstr("  no space: "));
  EXPECT_THAT(out.str(), HasSubstr(" free in tablespace TESSARON_DATA\n"));
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".csv"),
              HasSubstr(",TESSARON_DATA,no space,,ORA-01653: unable to extend table,needed "));
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".html"), HasSubstr("Database character set: EE8MSWIN1250."));
  EXPECT_THAT(Read("MgrKestrelCheck_" + stamp + ".html"), HasSubstr("does not fit in 0.1 MB free"));
  // Nothing but reads reached Oracle.
  OciStandin_Reset();
  EXPECT_TRUE(ReadWholeFile(site.OracleDatabase()) == before);
}

}  // namespace
}  // namespace kestrel
