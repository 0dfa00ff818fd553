// "/PROBE" as a scheduler sees it, on the sample site with the real drivers (SQLite's ODBC driver as
// SQL Server, the stand-in as Oracle, freshly started for each test so no migration table is there
// yet): its exit status, its console lines, the files it leaves, and the scratch user it must never
// leave behind. Failure paths are injected: a server that rewrites a value (of the catalogue's rows,
// and of a type's edge), a database in a single-byte character set, a stop signal mid-table, a probe
// killed earlier, an account that may not create users.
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
    // The CLOB's edge at 64 KB here: the program test probes the sample site with the 10 MB one.
    probe.clobEdgeBytes = size_t{64} << 10;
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
  static int CountOf(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  }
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
  // No error entry either: what the probe provokes on purpose (refused rows, a unit with errors,
  // broken keys) is kept out of the run log.
  EXPECT_THAT(out.str(), ::testing::ContainsRegex("Probe: 113 probes, 0 do not hold \\(40 tables created, [0-9]+ rows "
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
  // Each type of the catalogue at its edges, once however many columns have it, and what Oracle stored.
  for (const std::string& edge :
       {std::string("\r\nColumn edges,VARCHAR2(50 CHAR),yes,\"50 characters (125 bytes), only blanks and NULL written into "
                    "KESTREL_EDGE_TEXT as Copy Rows writes them, in an array, and read back; the type of 1 column, such "
                    "as tHE_SetSubj.acName2\",\"stored as sent: 50 characters, ' ' and NULL\""),
        std::string("\r\nColumn edges,CHAR(1 CHAR),yes,\"1 character (2 bytes), only blanks and NULL"),
        std::string("\r\nColumn edges,\"NUMBER(19,4)\",yes,\"999999999999999.9999, -999999999999999.9999, 0.0001, -0.0001 and "
                    "NULL written into KESTREL_EDGE_NUMBER"),
        std::string("\"stored as sent: 999999999999999.9999, -999999999999999.9999, 0.0001, -0.0001 and NULL\""),
        std::string("\r\nColumn edges,DATE,yes,\"0001-01-01 00:00:00, 9999-12-31 23:59:59, 2024-02-29 23:59:59.997 and "
                    "NULL written into KESTREL_EDGE_DATE"),
        std::string("\"stored as sent: 0001-01-01 00:00:00, 9999-12-31 23:59:59, 2024-02-29 23:59:59 and NULL\""),
        std::string("\r\nColumn edges,CLOB,yes,\"64 KB of text with 2-, 3- and 4-byte letters and NULL"),
        std::string("\r\nColumn edges,BLOB,yes,\"1 MB holding every byte value and NULL written into KESTREL_EDGE_LOB")})
    EXPECT_NE(csv.find(edge), std::string::npos) << edge;
  EXPECT_EQ(CountOf(csv, "\r\nColumn edges,"), 22) << "a probe per type, size and scale";
  // The server's behaviours, each holding as the night expects.
  for (const std::string& behaviour :
       {std::string("SYSDBA log-on,yes,") + "\"log on as sys AS SYSDBA", std::string("character set,yes,"),
        std::string("length semantics,yes,\"read ALL_TAB_COLUMNS of the 40 tables Create Tables made: CHAR_USED and "
                    "CHAR_LENGTH of their 154 text columns"),
        std::string("refused rows in an array,yes,\"8 rows written into KESTREL_PROBE_REFUSED as Copy Rows writes "
                    "them, in one array, the 3rd and the 6th with 123 in a NUMBER(2,0)\",\"rows 3 and 6 refused, "
                    "named \"\"Row: anRow=3\"\" (ORA-01438: value larger than specified precision allowed for this "
                    "column) and \"\"Row: anRow=6\"\" (ORA-01438"),
        std::string("unit with errors,yes,") + "\"create procedure KESTREL_PROBE_UNIT",
        std::string("sequence,yes,"), std::string("temporary table,yes,"),
        std::string("primary key,yes,ALTER TABLE KESTREL_PROBE_PARENT ADD CONSTRAINT KESTREL_PROBE_PK PRIMARY "
                    "KEY(ACCODE);"),
        std::string("BINARY_CI index,yes,\"CREATE UNIQUE INDEX KESTREL_PROBE_IX ON KESTREL_PROBE_PARENT "
                    "(NLSSORT(ACNAME,'NLS_SORT=BINARY_CI'));"),
        std::string("foreign key,yes,")})
    EXPECT_NE(csv.find("\r\nServer," + behaviour), std::string::npos) << behaviour;
  EXPECT_THAT(csv, HasSubstr("ORA-24344: success with compilation error; STATUS INVALID"));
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
  // And a value at the edge of its type: the most negative NUMBER(19,4) comes back as 0.
  OciStandin_RewriteOnInsert("KESTREL_EDGE_NUMBER", "E_NUMBER_19_4", "CAST(E_NUMBER_19_4 AS REAL) < -1", "0");
  OciStandin_CutSession("set constraints all deferred", 2);
  EXPECT_EQ(Run(), 1) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("\nNight not foreseen: ORA-03113"));
  EXPECT_THAT(Read("MgrKestrelProbe_" + stamp + ".html"), HasSubstr("<p><strong>Night not foreseen: ORA-03113"));
  const std::string difference = "Table tHE_SetSubj, key ('S000002'): column ACADDRESS is 'Rewritten' in Oracle, '";
  EXPECT_THAT(out.str(), HasSubstr("Probe: 113 probes, 2 do not hold"));
  const std::string edge = "NUMBER(19,4), -999999999999999.9999: -999999999999999.9999 sent, 0 stored in Oracle";
  EXPECT_THAT(out.str(), HasSubstr("  Column edges NUMBER(19,4): 1 of 5 values not stored as sent\n    " + edge + "\n"));
  EXPECT_THAT(Read("MgrKestrelProbe_" + stamp + ".csv"), HasSubstr(edge));
  EXPECT_THAT(out.str(), HasSubstr("  Copy Rows tHE_SetSubj: 20 rows stored; read back, 1 row differs\n"));
  EXPECT_THAT(out.str(), HasSubstr("    " + difference));
  EXPECT_THAT(Read("MgrKestrelProbe_" + stamp + ".csv"), HasSubstr(difference));
  EXPECT_THAT(Read("MgrKestrelProbe_" + stamp + ".html"), HasSubstr("2 of 113 probes do not hold"));
  EXPECT_EQ(ScratchUsers(), "");
}

// A refused row gives Oracle's error as the night gives it (the sample's planted too-long names). The
// same database in a single-byte character set: the set is a warning, and every text edge names the
// letters the database lost.
TEST_F(ProbeCommandTest, ARefusedRowGivesOraclesErrorAndExitsOne) {
  OciStandin_SetCharacterSets("WE8ISO8859P1", "AL16UTF16");
  OciStandin_StoreLatin1(1);
  EXPECT_EQ(Run(), 1) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("  Copy Rows tHE_SetSubj: 20 rows stored; 3 rows refused: ORA-12899: value too "
                                   "large for column"));
  EXPECT_THAT(Read("MgrKestrelError_" + stamp + ".log"), HasSubstr("S-LONG-A"));
  EXPECT_EQ(ScratchUsers(), "");

  const std::string sent = "\xC4\x8D\xE2\x82\xAC\xF0\x9D\x84\x9E" "a";  // "č€𝄞a"
  EXPECT_THAT(out.str(), HasSubstr("  Column edges VARCHAR2(16 CHAR): 1 of 3 values not stored as sent\n"
                                   "    VARCHAR2(16 CHAR), 16 characters (40 bytes): '" +
                                   sent + sent + sent + sent + "' (16 characters) sent, '???a???a???a???a' (16 "
                                   "characters) stored in Oracle\n"));
  EXPECT_THAT(out.str(), HasSubstr("  Column edges CLOB: 1 of 2 values not stored as sent\n"));
  const std::string warning = "Warning: the Oracle database character set is WE8ISO8859P1, not AL32UTF8";
  EXPECT_THAT(Read("MgrKestrelProbe_" + stamp + ".csv"),
              HasSubstr("\r\nServer,character set,yes,read NLS_CHARACTERSET from NLS_DATABASE_PARAMETERS,"
                        "\"NLS_CHARACTERSET WE8ISO8859P1; " + warning));
  EXPECT_THAT(Read("MgrKestrelProbe_" + stamp + ".html"), HasSubstr("<p class=\"note\">" + warning));
  // Nothing of the other types' edges was lost.
  EXPECT_THAT(out.str(), Not(HasSubstr("  Column edges NUMBER")));
  EXPECT_THAT(out.str(), Not(HasSubstr("  Column edges BLOB")));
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
// And a small table of the types the sample lacks (FLOAT, TIMESTAMP, RAW), for their edges.
std::vector<sample::AddedTable> AddedTables() {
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
  sample::AddedTable types;
  types.table.name = "tZZ_Types";
  types.table.columns = {{"anId", "int", "number", "10", "0", true},
                         {"anRate", "float", "float", "", "", false},
                         {"adStamp", "datetime", "timestamp", "", "", false},
                         {"abCode", "blob", "raw", "16", "", false}};
  types.rows = {{int64_t{1}, 1.5, std::string("2024-01-02 03:04:05.123"), sample::SampleBytes{std::string(16, 'k')}},
                {int64_t{2}, {}, {}, {}}};
  types.table.rows = 2;
  tables.push_back(std::move(types));
  return tables;
}

class ProbeLargeTableTest : public ProbeCommandTest {
 protected:
  ProbeLargeTableTest() : ProbeCommandTest(AddedTables()) {}
};

// Of a large table the probe writes the first thousand rows: in its primary key's order where it
// has one, else as the source gives them. A difference is looked for among those rows alone.
TEST_F(ProbeLargeTableTest, ALargeTableIsSampledAndOnlyItsSampleIsCompared) {
  test::RemovePlantedProblems(site);
  OciStandin_RewriteOnInsert("tZZ_Keyed", "acText", "ANID = 200", "'changed'");
  OciStandin_RewriteOnInsert("tZZ_Loose", "acText", "ANID = 1400", "'changed'");
  EXPECT_EQ(Run(), 1) << err.str();
  EXPECT_THAT(out.str(), HasSubstr("Probe: 123 probes, 2 do not hold"));
  EXPECT_THAT(out.str(), HasSubstr("  Copy Rows tZZ_Keyed: 1000 rows stored; read back, 1 row differs\n"
                                   "    Table tZZ_Keyed, key (200): column ACTEXT is 'changed' in Oracle, 'text 200' "
                                   "in SQL Server\n"));
  // Without a key the differing rows are counted only: one among the thousand read, not 501.
  EXPECT_THAT(out.str(), HasSubstr("  Copy Rows tZZ_Loose: 1000 rows stored; read back, 1 row differs\n"));
  const std::string csv = Read("MgrKestrelProbe_" + stamp + ".csv");
  EXPECT_THAT(csv, HasSubstr("Copy Rows,tZZ_Keyed,no,\"the first 1000 of 1500 rows in key order read as"));
  EXPECT_THAT(csv, HasSubstr("Copy Rows,tZZ_Loose,no,\"the first 1000 of 1500 rows read as"));
  EXPECT_EQ(ScratchUsers(), "");
  // The edges of the types only the added table has.
  for (const std::string& edge :
       {std::string("\r\nColumn edges,FLOAT,yes,\"1e+125, -1e+125, 1e-129, -1e-129 and NULL written into "
                    "KESTREL_EDGE_NUMBER"),
        std::string("\"stored as sent: 1e125, -1e125, 1e-129, -1e-129 and NULL\""),
        std::string("\r\nColumn edges,TIMESTAMP,yes,\"0001-01-01 00:00:00, 9999-12-31 23:59:59, 2024-02-29 "
                    "23:59:59.997 and NULL written into KESTREL_EDGE_DATE"),
        std::string("\"stored as sent: 0001-01-01 00:00:00, 9999-12-31 23:59:59, 2024-02-29 23:59:59.997 and NULL\""),
        std::string("\r\nColumn edges,RAW(16),yes,\"16 bytes and NULL written into KESTREL_EDGE_RAW"),
        std::string(",stored as sent: 16 bytes and NULL,")})
    EXPECT_NE(csv.find(edge), std::string::npos) << edge;
}

}  // namespace
}  // namespace kestrel
