// "/PROBE" as a scheduler sees it, on the sample site with the real drivers (SQLite's ODBC driver as
// SQL Server, the stand-in as Oracle, freshly started for each test so no migration table is there
// yet): its exit status, its console lines, the files it leaves, and the scratch user it must never
// leave behind. Failure paths are injected: a server that rewrites a value, a stop signal mid-table,
// a probe killed earlier, an account that may not create users.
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
#include "shell/IniFile.h"
#include "support/FakeUi.h"
#include "support/SampleSiteFixture.h"
#include "support/TestContext.h"
#include "wizard/ProbeCommand.h"

namespace kestrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Every table of the sample at its fewest rows.
constexpr int64_t kProbeRows = 100;

class ProbeCommandTest : public testing::Test {
 protected:
  // The sample site, with `added` tables beside its own.
  explicit ProbeCommandTest(const std::vector<sample::AddedTable>& added = {})
      : site(added.empty()
                 ? sample::PrepareSampleSite({dir.Path() + "site", kProbeRows}, KESTREL_OCI_STANDIN_PATH)
                 : test::SampleSiteWith({dir.Path() + "site", kProbeRows}, added, KESTREL_OCI_STANDIN_PATH)) {
    OciStandin_Reset();
    test::UseSampleOracle(site);
    // The night's rates measured for a blink: their figures are the benchmark's business.
    IniFile(site.folder + sample::kSampleSettingsFile).WriteString("Probe", "MeasureSeconds", "0.02");
  }
  ~ProbeCommandTest() override {
    OciStandin_Reset();
    unsetenv("KESTREL_STANDIN_DATABASE");
    unsetenv("KESTREL_STANDIN_SERVER");
  }

  int Run(const std::function<void(ProbeCommand&)>& during = {}) {
    ProbeCommand probe(ui, site.folder, kTestHostName, TestClock);
    if (during) during(probe);
    probe.Prepare({"/PROBE"}, site.ExePath());
    auto source = MakeOdbcDriver(probe.ctx().config.sqlServerConnectionTemplate);
    auto oracle = MakeOciDriver(probe.ctx().config.oracleClientLibrary);
    probe.ctx().SetDrivers({oracle.get(), source.get(), source.get()});
    const int status = probe.Run(out, err);
    probe.ctx().SetDrivers({});
    return status;
  }
  std::string Read(const std::string& name) const { return ReadWholeFile(site.folder + name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(site.folder + name); }
  // The users Oracle's dictionary holds with the scratch prefix, one a line.
  static std::string ScratchUsers() {
    return OciStandin_Sql(
        "SELECT group_concat(USERNAME, ' ') FROM STANDIN_ACCOUNTS WHERE USERNAME LIKE 'KESTREL!_PROBE!_%' "
        "ESCAPE '!'");
  }
  // The record beside the settings file that names the scratch user.
  std::string Record() const { return std::string(sample::kSampleSettingsFile) + ".probe"; }
  void Clear() {
    for (const char* prefix : {"MgrKestrelError_", "MgrKestrelProbe_"})
      for (const char* ext : {".log", ".html", ".csv"}) std::filesystem::remove(site.folder + prefix + stamp + ext);
    out.str("");
    err.str("");
  }

  TempDir dir;
  const sample::SampleSite site;
  FakeUi ui;
  std::ostringstream out, err;
  const std::string stamp = kTestFileTimestamp;
  const std::string user = std::string("KESTREL_PROBE_") + kTestFileTimestamp;
};

TEST_F(ProbeCommandTest, ACleanProbeExitsZeroAndLeavesNoScratchUser) {
  test::RemovePlantedProblems(site);
  const std::string source = Read(sample::kSampleSourceFile);
  EXPECT_EQ(Run(), 0) << err.str() << Read("MgrKestrelError_" + stamp + ".log");
  EXPECT_THAT(out.str(), HasSubstr("Scratch user " + user + " made, with a quota on USERS\n"));
  EXPECT_THAT(out.str(), HasSubstr("Scratch user " + user + " dropped\n"));
  EXPECT_THAT(out.str(), ::testing::ContainsRegex("Probe: 81 probes, 0 do not hold \\(40 tables created, [0-9]+ rows "
                                                  "written and read back\\)\nErrors: 0\n"));
  EXPECT_THAT(out.str(), HasSubstr("Probe report: " + site.folder + "MgrKestrelProbe_" + stamp + ".html\n"));
  // The night's own log-on, pointed at the scratch user as the Migrate page points it at the owner.
  EXPECT_STREQ(OciStandin_Record()->username, "sys");
  EXPECT_STREQ(OciStandin_SessionSetting("CURRENT_SCHEMA"), user.c_str());
  EXPECT_EQ(ScratchUsers(), "");
  EXPECT_FALSE(Exists(Record()));
  // The night foreseen, after the probes: the total, the largest tables first, what it rests on.
  EXPECT_THAT(out.str(), ::testing::ContainsRegex("\nNight foreseen: [0-9][^\n]* \\(Copy Rows [^\n]* over 4 sessions, "
                                                  "Create Indexes [^\n]*, Create RIs [^\n]*, Create Tables [^\n]*\\)\n"
                                                  "  tRX_SysNo: 32760 rows of 8 bytes, Copy Rows [^\n]*\n"
                                                  "  tHE_MoveItem: 57 rows of [0-9]+ bytes, Copy Rows "));
  EXPECT_THAT(out.str(), HasSubstr("Rests on:\n  Each rate measured for 0.02 s on this site's servers; a round trip"));
  EXPECT_THAT(out.str(), HasSubstr("  Row counts: the source's, 33173 rows in 40 tables;"));

  const std::string html = Read("MgrKestrelProbe_" + stamp + ".html");
  EXPECT_THAT(html, HasSubstr("Every probe holds"));
  EXPECT_THAT(html, HasSubstr("<dt>Started</dt><dd>" + std::string(kTestTimestamp) + "</dd>"));
  EXPECT_THAT(html, ::testing::ContainsRegex("</table>\n<h2>Night foreseen</h2>\n<p><strong>Night foreseen: [^<]*"
                                             "</strong></p>\n<ul>\n<li>tRX_SysNo: 32760 rows of 8 bytes"));
  const std::string csv = Read("MgrKestrelProbe_" + stamp + ".csv");
  EXPECT_TRUE(csv.starts_with("Probe,Subject,Holds,Tried,Oracle answered,Copy expects,Details\r\n")) << csv;
  EXPECT_THAT(csv, HasSubstr("\r\nCopy Rows,tHE_SetSubj,yes,\"all 20 rows read as Copy Rows reads them, written in "
                             "arrays, counted and read back\",\"20 rows stored; read back, every value as in SQL "
                             "Server\","));
  EXPECT_THAT(csv, HasSubstr("\r\nCreate Tables,tHE_SetSubj,yes,\"create table tHE_SetSubj with its 10 columns, as "
                             "Create Tables makes it\",created,the table created,\r\n"));
  EXPECT_THAT(csv, HasSubstr("\r\nNight foreseen,,,,\"Night foreseen: "));
  EXPECT_THAT(csv, HasSubstr("\r\nNight foreseen,,,,\"tHE_MoveItem: 57 rows of "));
  EXPECT_THAT(csv, HasSubstr("\r\nScratch account," + user + ",yes,drop user " + user +
                             " cascade,\"dropped, with everything in it\",the user and its tables gone,\r\n"));
  struct stat st {};
  ASSERT_EQ(::stat((site.folder + "MgrKestrelProbe_" + stamp + ".html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing written to SQL Server, no progress file, and the password in no file.
  EXPECT_TRUE(Read(sample::kSampleSourceFile) == source);
  for (const auto& entry : std::filesystem::directory_iterator(site.folder)) {
    EXPECT_NE(entry.path().extension(), ".progress") << entry.path();
    if (entry.path().extension() == ".log") {
      EXPECT_THAT(ReadWholeFile(entry.path().string()), Not(HasSubstr("IDENTIFIED BY"))) << entry.path();
    }
  }
}

// A value Oracle stores otherwise than it was sent: the probe names the table, the key, the column
// and both values, and exits 1; the scratch user goes all the same.
// The night's measurement losing a session besides (its first, cut as it logs on) leaves the
// estimate out, saying why, and the verdict alone.
TEST_F(ProbeCommandTest, AValueOracleRewritesIsNamedAndExitsOne) {
  test::RemovePlantedProblems(site);
  OciStandin_RewriteOnInsert("tHE_SetSubj", "acAddress", "ACSUBJECT = 'S000002'", "'Rewritten'");
  OciStandin_CutSession("set constraints all deferred", 2);
  EXPECT_EQ(Run(), 1) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("\nNight not foreseen: ORA-03113"));
  EXPECT_THAT(Read("MgrKestrelProbe_" + stamp + ".html"), HasSubstr("<p><strong>Night not foreseen: ORA-03113"));
  const std::string difference = "Table tHE_SetSubj, key ('S000002'): column ACADDRESS is 'Rewritten' in Oracle, '";
  EXPECT_THAT(out.str(), HasSubstr("Probe: 81 probes, 1 does not hold"));
  EXPECT_THAT(out.str(), HasSubstr("  Copy Rows tHE_SetSubj: 20 rows stored; read back, 1 row differs\n"));
  EXPECT_THAT(out.str(), HasSubstr("    " + difference));
  EXPECT_THAT(Read("MgrKestrelProbe_" + stamp + ".csv"), HasSubstr(difference));
  EXPECT_THAT(Read("MgrKestrelProbe_" + stamp + ".html"), HasSubstr("1 of 81 probes does not hold"));
  EXPECT_EQ(ScratchUsers(), "");
}

// A refused row gives Oracle's error as the night gives it (the sample's planted too-long names).
TEST_F(ProbeCommandTest, ARefusedRowGivesOraclesErrorAndExitsOne) {
  EXPECT_EQ(Run(), 1) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("  Copy Rows tHE_SetSubj: 20 rows stored; 3 rows refused: ORA-12899: value too "
                                   "large for column"));
  EXPECT_THAT(Read("MgrKestrelError_" + stamp + ".log"), HasSubstr("S-LONG-A"));
  EXPECT_EQ(ScratchUsers(), "");
}

// A stop signal in the middle of a table: the probe ends there, drops its scratch user and exits
// 143, without a report. A probe killed outright leaves its user and record: the next probe drops
// that user, says so, and leaves another probe's user alone.
TEST_F(ProbeCommandTest, AStoppedProbeDropsItsUserAndTheNextDropsAKilledOnes) {
  test::RemovePlantedProblems(site);
  EXPECT_EQ(Run([this](ProbeCommand& probe) { ui.onPump = [&probe] { probe.ctx().stop.Request(SIGTERM); }; }), 143);
  ui.onPump = nullptr;
  EXPECT_THAT(Read("MgrKestrelError_" + stamp + ".log"), HasSubstr("Stopped by signal SIGTERM"));
  EXPECT_THAT(out.str(), HasSubstr("Scratch user " + user + " dropped\n"));
  EXPECT_FALSE(Exists("MgrKestrelProbe_" + stamp + ".html"));
  EXPECT_EQ(ScratchUsers(), "");
  EXPECT_FALSE(Exists(Record()));
  Clear();

  // What a killed probe leaves, and a user of another probe still running.
  const std::string killed = "KESTREL_PROBE_20240604010203", running = "KESTREL_PROBE_20240605070000";
  for (const std::string& name : {killed, running})
    ASSERT_EQ(std::string(OciStandin_Sql(("INSERT INTO STANDIN_ACCOUNTS VALUES ('" + name +
                                           "', 'x', '2024-06-04 01:02:03')").c_str())),
              "");
  WriteFileAtomically(site.folder + Record(), killed + "\n");
  EXPECT_EQ(Run(), 0) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("Dropped " + killed + ", the scratch user of a probe that was stopped"));
  EXPECT_THAT(out.str(), HasSubstr("Left in place: " + running + ", the scratch user of another probe"));
  EXPECT_THAT(Read("MgrKestrelProbe_" + stamp + ".html"), HasSubstr("Dropped " + killed));
  EXPECT_EQ(ScratchUsers(), running);
  EXPECT_FALSE(Exists(Record()));
}

// An Oracle account that may not create users: exit 2 naming the privilege, before anything is
// recorded or made.
TEST_F(ProbeCommandTest, AnAccountThatMayNotCreateUsersExitsTwoNamingThePrivilege) {
  ASSERT_EQ(std::string(OciStandin_Sql("DELETE FROM SESSION_PRIVS WHERE PRIVILEGE = 'CREATE USER'")), "");
  EXPECT_EQ(Run(), 2);
  EXPECT_THAT(err.str(), HasSubstr("Error: The Oracle account sys may not make the probe's scratch user: it lacks "
                                   "the privilege CREATE USER (SESSION_PRIVS)"));
  EXPECT_FALSE(Exists("MgrKestrelProbe_" + stamp + ".html"));
  EXPECT_FALSE(Exists(Record()));
  EXPECT_EQ(ScratchUsers(), "");
  Clear();

  // The night's measuring time is a number of seconds, or the probe does not start.
  IniFile(site.folder + sample::kSampleSettingsFile).WriteString("Probe", "MeasureSeconds", "ten");
  EXPECT_EQ(Run(), 2);
  EXPECT_THAT(err.str(), HasSubstr("section [Probe]: MeasureSeconds=ten is not a number of seconds above 0 and at "
                                   "most 600."));
}

// Two tables larger than the sample the probe writes, their rows stored in descending key order: one
// with a primary key, sampled in its key's order, and one without, sampled as the source gives it.
std::vector<sample::AddedTable> LargeTables() {
  std::vector<sample::AddedTable> tables;
  for (const char* name : {"tZZ_Keyed", "tZZ_Loose"}) {
    sample::AddedTable t;
    t.table.name = name;
    t.table.columns = {{"anId", "int", "number", "10", "0", true}, {"acText", "varchar(20)", "varchar2", "20", "", false}};
    if (std::string(name) == "tZZ_Keyed") t.table.indexes = {{"pkZZ_Keyed", "anId", true, true}};
    for (int64_t id = 1500; id >= 1; --id) t.rows.push_back({id, "text " + std::to_string(id)});
    t.table.rows = static_cast<int64_t>(t.rows.size());
    tables.push_back(std::move(t));
  }
  return tables;
}

class ProbeLargeTableTest : public ProbeCommandTest {
 protected:
  ProbeLargeTableTest() : ProbeCommandTest(LargeTables()) {}
};

// Of a large table the probe writes the first thousand rows: in its primary key's order where it
// has one, else as the source gives them. A difference is looked for among those rows alone.
TEST_F(ProbeLargeTableTest, ALargeTableIsSampledAndOnlyItsSampleIsCompared) {
  test::RemovePlantedProblems(site);
  OciStandin_RewriteOnInsert("tZZ_Keyed", "acText", "ANID = 200", "'changed'");
  OciStandin_RewriteOnInsert("tZZ_Loose", "acText", "ANID = 1400", "'changed'");
  EXPECT_EQ(Run(), 1) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("Probe: 85 probes, 2 do not hold"));
  EXPECT_THAT(out.str(), HasSubstr("  Copy Rows tZZ_Keyed: 1000 rows stored; read back, 1 row differs\n"
                                   "    Table tZZ_Keyed, key (200): column ACTEXT is 'changed' in Oracle, 'text 200' "
                                   "in SQL Server\n"));
  // Without a key the differing rows are counted only: one among the thousand read, not 501.
  EXPECT_THAT(out.str(), HasSubstr("  Copy Rows tZZ_Loose: 1000 rows stored; read back, 1 row differs\n"));
  const std::string csv = Read("MgrKestrelProbe_" + stamp + ".csv");
  EXPECT_THAT(csv, HasSubstr("Copy Rows,tZZ_Keyed,no,\"the first 1000 of 1500 rows in key order read as"));
  EXPECT_THAT(csv, HasSubstr("Copy Rows,tZZ_Loose,no,\"the first 1000 of 1500 rows read as"));
  EXPECT_EQ(ScratchUsers(), "");
}

}  // namespace
}  // namespace kestrel
