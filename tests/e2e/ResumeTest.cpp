// Resuming a run that stopped, on the sample site: each run is a child process (as the program is
// one), its Oracle the stand-in with its database in a file that outlives it, its SQL Server the
// sample's SQLite file through the ODBC driver. The kill test ends the child with SIGKILL after a
// chosen number of Oracle calls, resumes, and holds the database against that of a run that was
// never stopped.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "OciStandin.h"
#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "db/SnapshotFile.h"
#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "sample/SampleSchema.h"
#include "shell/RunProgress.h"
#include "support/FakeServer.h"
#include "support/FakeUi.h"
#include "support/ForwardingConnection.h"
#include "support/SampleSiteFixture.h"
#include "support/TestContext.h"
#include "wizard/Wizard.h"

namespace kestrel {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// The sample at its smallest: every table at its fewest rows (more than one array of rows in the
// largest), every planted problem, so that the kill test can stop the run at each Oracle call.
constexpr int64_t kResumeRows = 100;
// The kill test's default distance between kill points, in Oracle calls: prime, so that the points
// fall on each kind of call of a table's dozen or so in turn.
constexpr long long kStride = 41;

// A source whose result for one table ends one row short without an error, as a result cut off
// would; its count stays right.
class ShortResult : public ResultSet {
 public:
  explicit ShortResult(std::unique_ptr<ResultSet> rows) : rows_(std::move(rows)) {}
  const std::vector<ColumnInfo>& Columns() const override { return rows_->Columns(); }
  bool Next(Row& row) override {
    if (!held_) held_ = rows_->Next(ahead_);
    if (!held_) return false;
    Row next;
    if (!rows_->Next(next)) return held_ = false;  // the last row is never handed on
    row = std::move(ahead_);
    ahead_ = std::move(next);
    return true;
  }

 private:
  std::unique_ptr<ResultSet> rows_;
  Row ahead_;
  bool held_ = false;
};
class ShortStatement : public Statement {
 public:
  ShortStatement(std::unique_ptr<Statement> s, bool cut) : s_(std::move(s)), cut_(cut) {}
  std::unique_ptr<ResultSet> Query(const std::vector<Variant>& params) override {
    auto rows = s_->Query(params);
    return cut_ ? std::make_unique<ShortResult>(std::move(rows)) : std::move(rows);
  }
  int64_t Execute(const std::vector<Variant>& params) override { return s_->Execute(params); }
  std::vector<std::optional<DatabaseError>> ExecuteBatch(const std::vector<Row>& rows) override {
    return s_->ExecuteBatch(rows);
  }
  void SetParamTypes(const std::vector<ColumnInfo>& columns) override { s_->SetParamTypes(columns); }
  void SetFetchRows(int rows) override { s_->SetFetchRows(rows); }

 private:
  std::unique_ptr<Statement> s_;
  bool cut_;
};
class ShortConnection : public ForwardingConnection {
 public:
  ShortConnection(std::unique_ptr<Connection> c, std::string table)
      : ForwardingConnection(std::move(c)), table_(std::move(table)) {}
  std::unique_ptr<Statement> Prepare(const std::string& sql) override {
    const std::string lower = LowerAscii(sql);
    const bool cut =
        lower.find("from " + table_) != std::string::npos && lower.find("count(") == std::string::npos;
    return std::make_unique<ShortStatement>(ForwardingConnection::Prepare(sql), cut);
  }

 private:
  std::string table_;
};
class ShortDriver : public Driver {
 public:
  ShortDriver(std::unique_ptr<Driver> d, std::string table) : d_(std::move(d)), table_(LowerAscii(table)) {}
  std::unique_ptr<Connection> Connect(const ConnectParams& params) override {
    return std::make_unique<ShortConnection>(d_->Connect(params), table_);
  }

 private:
  std::unique_ptr<Driver> d_;
  std::string table_;
};

// What a child run is given, and what it leaves.
struct Launch {
  std::vector<std::string> args = {"/A"};
  long long killAt = 0;  // OciStandin_KillAt
  bool afterWork = false;
  std::string killStatement = "";  // OciStandin_KillAtStatement, in place of killAt
  std::string shortTable = "";     // the source's result of this table ends one row short
};
struct Ended {
  bool killed = false;
  int status = -1;
  std::string err;
  long long roundTrips = 0;
};

// Each test runs with Copy Rows on the program's own session (CopySessions=1) and over four.
class ResumeTest : public ::testing::TestWithParam<int> {
 public:
  ResumeTest()
      : site(sample::PrepareSampleSite({dir.Path() + "site", kResumeRows}, KESTREL_OCI_STANDIN_PATH)) {
    std::string settings = ReadWholeFile(Path(sample::kSampleSettingsFile));
    const size_t at = settings.find("CopySessions=");
    settings.replace(at, settings.find("\r\n", at) - at, "CopySessions=" + std::to_string(GetParam()));
    WriteFileAtomically(Path(sample::kSampleSettingsFile), settings, 0600);
    test::UseSampleOracle(site);
  }
  ~ResumeTest() override {
    OciStandin_Reset();
    unsetenv("KESTREL_STANDIN_DATABASE");
    unsetenv("KESTREL_STANDIN_SERVER");
  }

  std::string Path(const std::string& name) const { return site.folder + name; }
  std::string Progress() const { return ReadWholeFile(Path("MgrKestrel.progress")); }

  // Runs SQL on the sample's SQL Server (its SQLite file); returns the first value of the first row.
  std::string Source(const std::string& sql) const {
    sqlite3* db = nullptr;
    sqlite3_open(Path(sample::kSampleSourceFile).c_str(), &db);
    std::string first;
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW &&
        sqlite3_column_text(q, 0))
      first = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
    sqlite3_close(db);
    return first;
  }
  std::string SourceRows(const std::string& table) const { return Source("select count(*) from " + table); }

  // One run of the program in a child process.
  Ended Run(const Launch& launch) {
    OciStandin_Reset();  // no database handle crosses the fork
    // The clock stands still: an earlier run's record would give this one's a suffix.
    ForgetRecords();
    const std::string errPath = dir.Path() + "stderr.txt";
    const std::string tripsPath = dir.Path() + "trips.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      FakeUi ui;
      ui.headless = true;
      Context ctx(ui, site.folder, kTestHostName, TestClock);
      int status = 100;
      {
        Wizard w(ctx);
        std::ostringstream console;
        w.FormCreate(launch.args, site.ExePath(), console);
        std::unique_ptr<Driver> source = MakeOdbcDriver(ctx.config.sqlServerConnectionTemplate);
        if (!launch.shortTable.empty())
          source = std::make_unique<ShortDriver>(std::move(source), launch.shortTable);
        auto oracle = MakeOciDriver(ctx.config.oracleClientLibrary);
        ctx.SetDrivers({oracle.get(), source.get(), source.get()});
        OciStandin_ResetRoundTrips();
        if (launch.killStatement.empty())
          OciStandin_KillAt(launch.killAt, launch.afterWork ? 1 : 0);
        else
          OciStandin_KillAtStatement(launch.killStatement.c_str(), launch.afterWork ? 1 : 0);
        w.FormPaint();
        w.FormClose();
        status = w.ExitStatus();
        ctx.SetDrivers({});
      }
      std::ofstream(tripsPath) << OciStandin_RoundTrips();
      std::fflush(stderr);
      _exit(status);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    Ended e;
    e.killed = WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL;
    e.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    e.err = fs::exists(errPath) ? ReadWholeFile(errPath) : "";
    if (!e.killed && fs::exists(tripsPath)) e.roundTrips = std::stoll(ReadWholeFile(tripsPath));
    return e;
  }

  // Every table and index SQLite holds, with its definition and its rows in order, and
  // the stand-in's dictionary of Oracle indexes and constraints among them.
  std::vector<std::string> Database() const {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(site.OracleDatabase().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto rows = [db](const std::string& sql) {
      std::vector<std::string> found;
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) return found;
      while (sqlite3_step(q) == SQLITE_ROW) {
        std::string line;
        for (int c = 0; c < sqlite3_column_count(q); ++c) {
          const unsigned char* v = sqlite3_column_text(q, c);
          line += (v ? reinterpret_cast<const char*>(v) : "<null>") + std::string("|");
        }
        found.push_back(line);
      }
      sqlite3_finalize(q);
      std::sort(found.begin(), found.end());
      return found;
    };
    // The stand-in's own bookkeeping of column types is numbered by the program run that made it.
    for (const std::string& object : rows("SELECT type, name, sql FROM sqlite_master WHERE type <> 'trigger' "
                                          "AND name <> 'STANDIN_COLUMN_RULES'")) {
      out.push_back(object);
      if (!object.starts_with("table|")) continue;
      const std::string name = object.substr(6, object.find('|', 6) - 6);
      // An account's creation is stamped with the wall clock.
      const std::string columns = name == "STANDIN_ACCOUNTS" ? "USERNAME, PASSWORD" : "*";
      for (const std::string& row : rows("SELECT " + columns + " FROM \"" + name + "\""))
        out.push_back(name + ": " + row);
    }
    sqlite3_close(db);
    // Oracle's own account of sequences and stored objects, whatever the stand-in keeps them in:
    // its views, read through the stand-in, whose functions they call.
    const std::pair<const char*, const char*> views[] = {
        {"ALL_SEQUENCES",
         "SEQUENCE_OWNER || '|' || SEQUENCE_NAME || '|' || MIN_VALUE || '|' || MAX_VALUE || '|' || "
         "INCREMENT_BY || '|' || LAST_NUMBER || '|'"},
        {"ALL_OBJECTS",
         "OWNER || '|' || OBJECT_NAME || '|' || OBJECT_TYPE || '|' || STATUS || '|' || TEMPORARY || '|'"}};
    for (const auto& [view, line] : views) {
      const std::string sql = std::string("SELECT group_concat(line, char(10)) FROM (SELECT ") + line +
                              " AS line FROM " + view + ")";
      for (const std::string& row : SplitLines(OciStandin_Sql(sql.c_str())))
        if (!row.empty()) out.push_back(view + std::string(": ") + row);
    }
    OciStandin_Reset();
    std::sort(out.begin(), out.end());
    return out;
  }

  // The names of the tables Oracle holds (upper case), the stand-in's own among them. Opened for
  // writing: a journal a kill left behind is rolled back first, as the next run would.
  std::set<std::string> Tables() const {
    std::set<std::string> names;
    sqlite3* db = nullptr;
    sqlite3_open_v2(site.OracleDatabase().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT upper(name) FROM sqlite_master WHERE type = 'table'", -1, &q,
                           nullptr) == SQLITE_OK)
      while (sqlite3_step(q) == SQLITE_ROW)
        names.insert(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    sqlite3_finalize(q);
    sqlite3_close(db);
    return names;
  }

  // The error-log file of the last run that closed.
  std::string RunLog() const {
    const std::string path = Path("MgrKestrelError_" + std::string(kTestFileTimestamp) + ".log");
    return fs::exists(path) ? ReadWholeFile(path) : "";
  }
  std::string ReportCsv() const {
    return ReadWholeFile(Path("MgrKestrelReport_" + std::string(kTestFileTimestamp) + ".csv"));
  }

  // The error-log files and reports of the runs so far (their journals stay).
  void ForgetRecords() {
    for (const auto& e : fs::directory_iterator(site.folder)) {
      const std::string name = e.path().filename().string();
      if ((name.starts_with("MgrKestrelError_") && !name.ends_with(".partial.log")) ||
          name.starts_with("MgrKestrelReport_"))
        fs::remove(e.path());
    }
  }

  // Starts again from an empty Oracle database and no progress file.
  void Clear() { test::ClearRuns(site); }

  TempDir dir;
  const sample::SampleSite site;
};

// The lines only one side has, marked "-" (expected only) and "+" (found only).
std::string Differences(std::vector<std::string> found, std::vector<std::string> expected) {
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(),
                      std::back_inserter(missing));
  std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  std::string out;
  for (const std::string& line : missing) out += "- " + line + "\n";
  for (const std::string& line : extra) out += "+ " + line + "\n";
  return out;
}

TEST_P(ResumeTest, KilledAnywhereAndResumedEndsWithTheDatabaseOfARunNeverStopped) {
  // The sample's planted problems stay: tHE_SetSubj keeps a refused row, so every resume copies it
  // again under the foreign keys of tHE_Move and tHE_Document, and keys that fail fail again.
  const Ended whole = Run({});
  ASSERT_FALSE(whole.killed);
  ASSERT_EQ(whole.status, kExitFailures) << whole.err << RunLog();
  const std::vector<std::string> expected = Database();
  ASSERT_GT(whole.roundTrips, 20);
  EXPECT_THAT(expected, testing::Contains(HasSubstr("RTHE_DOCUMENT_1|THE_DOCUMENT|CONSTRAINT|")));
  EXPECT_THAT(expected, testing::Contains(HasSubstr("IXHE_MOVEITEMIDENT|THE_MOVEITEM|INDEX|")));
  EXPECT_THAT(expected, testing::Contains(HasSubstr("PKHE_SETSUBJ|THE_SETSUBJ|CONSTRAINT|")));
  EXPECT_THAT(expected, testing::Contains(HasSubstr("ALL_SEQUENCES: TESSARON|SQPA_SYSNO|1|")));
  EXPECT_THAT(expected, testing::Contains("ALL_OBJECTS: TESSARON|TTMP_KEYS|TABLE|VALID|Y|"));
  EXPECT_THAT(expected, testing::Contains("ALL_OBJECTS: TESSARON|UPDATE_CASCADE|PACKAGE BODY|VALID|N|"));
  EXPECT_THAT(expected, testing::Contains("ALL_OBJECTS: TESSARON|PZE_FILLDASHTABLES|PROCEDURE|VALID|N|"));

  // Each kill point once before its call reaches the database and once after its work is done
  // but before the program hears of it: every Oracle call with KESTREL_RESUME_KILL_STRIDE=1, every
  // kStride-th by default (the sample's forty tables make some 500 to 700 calls).
  const char* stride = std::getenv("KESTREL_RESUME_KILL_STRIDE");
  const long long step = stride ? std::max(1LL, std::atoll(stride)) : kStride;
  std::cerr << "kill test: " << whole.roundTrips << " Oracle calls, every " << step << "\n";
  std::set<std::string> foundInOracle;
  const auto killAndResume = [&](const Launch& killedAt) {
    Clear();
    const Ended killed = Run(killedAt);
    ASSERT_TRUE(killed.killed) << killed.err;
    // The progress file is whole, whatever instant the kill came.
    ASSERT_NO_THROW(RunProgress::FromJson(Progress()));
    const std::set<std::string> madeBefore = Tables();
    const Ended resumed = Run({{"/A", "/RESUME"}});
    ASSERT_FALSE(resumed.killed);
    EXPECT_EQ(resumed.status, whole.status) << resumed.err << RunLog();
    EXPECT_EQ(Differences(Database(), expected), "") << RunLog();
    const std::string log = RunLog();
    // Only a table the killed run had made is "created again"; one it never made is just created.
    static const std::regex again(R"(Table (\w+): created again;)");
    for (std::sregex_iterator m(log.begin(), log.end(), again), end; m != end; ++m)
      EXPECT_TRUE(madeBefore.contains(UpperAscii((*m)[1].str()))) << (*m)[0];
    for (size_t at = log.find(": found in Oracle, recorded as done"); at != std::string::npos;
         at = log.find(": found in Oracle, recorded as done", at + 1))
      foundInOracle.insert(log.substr(log.rfind('\n', at) + 1, at - log.rfind('\n', at) - 1));
  };
  for (long long at = 1; at < whole.roundTrips; at += step) {
    for (bool afterWork : {false, true}) {
      SCOPED_TRACE("killed at Oracle call " + std::to_string(at) + (afterWork ? " after its work" : ""));
      Launch killedAt;
      killedAt.killAt = at;
      killedAt.afterWork = afterWork;
      killAndResume(killedAt);
      if (HasFailure()) return;
    }
  }
  // A kill between Oracle's work and the program's record of it, for each kind of object the run
  // makes: the resume finds the object and records it as done.
  const std::pair<const char*, const char*> made[] = {
      {"ADD CONSTRAINT PKHE_SETSUBJ ", "PKHE_SETSUBJ"},
      {"ADD CONSTRAINT PKHE_DOCUMENT ", "PKHE_DOCUMENT"},
      {"CREATE INDEX IXHE_MOVEITEMIDENT ", "IXHE_MOVEITEMIDENT"},
      {"ADD CONSTRAINT RTHE_DOCUMENT_1 ", "RTHE_DOCUMENT_1"},
      {"create table tPA_SysNoEmu", "TPA_SYSNOEMU"},
      {"create sequence sqPA_SysNo", "SQPA_SYSNO"},
      {"create global temporary table tTmp_Keys", "TTMP_KEYS"},
  };
  for (const auto& [statement, name] : made) {
    SCOPED_TRACE(std::string("killed after the work of ") + statement);
    Launch killedAt;
    killedAt.killStatement = statement;
    killedAt.afterWork = true;
    killAndResume(killedAt);
    if (HasFailure()) return;
    EXPECT_TRUE(foundInOracle.contains(name)) << name;
  }
}

// What changed in Oracle or in the source while the run stood still, after Create RIs: the table
// is copied again under the foreign keys that reference it (disabled for its copy, enabled after),
// or made again with its indexes and keys; tables done earlier keep their rows.
TEST_P(ResumeTest, AChangeAfterTheKillIsCopiedAgainWithoutLosingAChildRowOrAKey) {
  struct Case {
    const char* name;
    std::string sourceRow;                   // inserted in the source while the run stands still
    std::vector<std::string> oracleChanges;  // raw SQL on the stand-in's database
    std::vector<std::string> logLines;
    std::string childDoneEarlier;  // the report's line of a table that references the changed one
  };
  const std::string items = SourceRows("tHE_SetItem");
  const std::string prices =
      "tHE_SetItemPrice,done earlier,not verified," + SourceRows("tHE_SetItemPrice") + ",";
  const std::string run = "the run of 05.06.2024 07:08:09";
  const std::vector<Case> cases = {
      {"a row added to a parent in Oracle",
       "",
       {"INSERT INTO THE_SETITEM (ACIDENT, ACNAME) VALUES ('I999999', 'added in Oracle')"},
       {"Table tHE_SetItem: copied again, " + std::to_string(std::stoll(items) + 1) + " rows in Oracle, " +
            items + " recorded by " + run,
        "Table tHE_SetItem: foreign key RTHE_SETITEMPRICE_1 of THE_SETITEMPRICE disabled while its rows are "
        "copied again",
        "Foreign key RTHE_SETITEMPRICE_1 of THE_SETITEMPRICE: enabled again"},
       prices},
      {"a row added to a parent in the source",
       "INSERT INTO tHE_SetItem (acIdent, acName) VALUES ('I999999', 'added in the source')",
       {},
       {"Table tHE_SetItem: copied again, " + std::to_string(std::stoll(items) + 1) +
            " rows in SQL Server, " + items + " read by " + run,
        "Table tHE_SetItem: foreign key RTHE_SETITEMPRICE_1 of THE_SETITEMPRICE disabled while its rows are "
        "copied again"},
       prices},
      // tHE_SetSubj is never done (its planted row is refused). Besides, an index and a key found in
      // Oracle with another definition are dropped and made again.
      {"the definition of a parent not done changed in Oracle",
       "",
       {"ALTER TABLE THE_SETSUBJ ADD COLUMN ACNOTE VARCHAR2(5)",
        "UPDATE STANDIN_DICTIONARY SET DEFINITION = 'CREATE INDEX IXHE_MOVEITEMIDENT ON THE_MOVEITEM (ANNO)' "
        "WHERE NAME = 'IXHE_MOVEITEMIDENT'",
        "UPDATE STANDIN_DICTIONARY SET DEFINITION = replace(DEFINITION, 'PRIMARY KEY', 'UNIQUE') "
        "WHERE NAME = 'PKHE_STOCK'"},
       {"Table tHE_SetSubj: created again; its indexes and keys, and the foreign keys that reference it, are "
        "made again by Create Indexes and Create RIs",
        "PKHE_SETSUBJ: not found in Oracle, made now", "RTHE_DOCUMENT_1: not found in Oracle, made now",
        "PKHE_DOCUMENT: found in Oracle, recorded as done",
        "IXHE_MOVEITEMIDENT: found in Oracle unlike the statement, dropped and made again",
        "PKHE_STOCK: found in Oracle unlike the statement, dropped and made again"},
       "tHE_Document,done earlier,not verified," + SourceRows("tHE_Document") + ","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    if (!c.sourceRow.empty()) Source(c.sourceRow);
    const Ended whole = Run({});
    ASSERT_EQ(whole.status, kExitFailures) << RunLog();
    const std::vector<std::string> expected = Database();
    Clear();
    if (!c.sourceRow.empty()) Source("DELETE FROM tHE_SetItem WHERE acIdent = 'I999999'");
    const Ended full = Run({});
    ASSERT_EQ(full.status, whole.status);
    Clear();
    ASSERT_TRUE(Run({{"/A"}, full.roundTrips - 2}).killed);
    const RunProgress progress = RunProgress::FromJson(Progress());
    ASSERT_TRUE(progress.finishedSteps.contains("Create RIs"));
    for (const std::string& change : c.oracleChanges)
      ASSERT_EQ(std::string(OciStandin_Sql(change.c_str())), "") << change;
    OciStandin_Reset();
    if (!c.sourceRow.empty()) Source(c.sourceRow);
    const Ended resumed = Run({{"/A", "/RESUME"}});
    EXPECT_EQ(resumed.status, whole.status) << resumed.err << RunLog();
    const std::string log = RunLog();
    for (const std::string& line : c.logLines) EXPECT_THAT(log, HasSubstr("\r\n" + line + "\r\n"));
    EXPECT_EQ(Differences(Database(), expected), "") << log;
    EXPECT_THAT(ReportCsv(), HasSubstr(c.childDoneEarlier));
    if (!c.sourceRow.empty()) Source("DELETE FROM tHE_SetItem WHERE acIdent = 'I999999'");
  }
}

// What a resume refuses: nothing in Oracle or in the progress file is touched, the reason is on
// standard error and in the run log, and the exit status is 2.
TEST_P(ResumeTest, RefusesWithoutTouchingAnythingAndSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(ResumeTest&)> spoil;
    const char* message;
  };
  const auto edit = [](ResumeTest& t, const std::string& file, const std::string& from,
                       const std::string& to) {
    std::string text = ReadWholeFile(t.Path(file));
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, text.find("\r\n", at) - at, to);
    WriteFileAtomically(t.Path(file), text);
  };
  const std::vector<Case> cases = {
      {"no progress file", [](ResumeTest& t) { fs::remove(t.Path("MgrKestrel.progress")); },
       "Cannot resume: there is no progress file"},
      {"a changed snapshot",
       [](ResumeTest& t) {
         FakeTable tables{{"TableName"}, {}};
         for (const sample::SampleTable& s : sample::SampleTables(kResumeRows))
           if (s.name != "tHE_Calendar") tables.rows.push_back({s.name});
         WriteSnapshotFile(t.Path("MigrateTables.vtd"), tables.Infos(), tables.rows);
       },
       "Cannot resume: the table snapshot MigrateTables.vtd changed since the run of 05.06.2024 07:08:09"},
      {"a changed script",
       [](ResumeTest& t) {
         WriteFileAtomically(t.Path("MigrateSupportObjects5Trg.sql"), "create table x (a number);");
       },
       "Cannot resume: the script MigrateSupportObjects5Trg.sql changed since the run of"},
      {"another Oracle host",
       [&edit](ResumeTest& t) { edit(t, sample::kSampleSettingsFile, "ORAHost=", "ORAHost=elsewhere"); },
       "Cannot resume: the Oracle host changed since the run of"},
      {"another source connection string",
       [&edit](ResumeTest& t) {
         edit(t, sample::kSampleSettingsFile, "[SQLServer]\r\nConnectionString=",
              "[SQLServer]\r\nConnectionString=DSN=other;UID=$(username);PWD=$(password)");
       },
       "Cannot resume: the SQL Server connection string ([SQLServer] ConnectionString) changed since the run "
       "of"},
      {"a progress write cut short (no rename)",
       [](ResumeTest& t) {
         const std::string text = t.Progress();
         WriteFileAtomically(t.Path("MgrKestrel.progress"), text.substr(0, text.size() / 2));
       },
       "is not a progress file of this program"},
  };
  // What the cases spoil, put back before each.
  std::map<std::string, std::string> catalogue;
  for (const char* file : {"MigrateTables.vtd", "MigrateSupportObjects5Trg.sql", sample::kSampleSettingsFile})
    catalogue[file] = ReadWholeFile(Path(file));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    for (const auto& [file, text] : catalogue) WriteFileAtomically(Path(file), text, 0600);
    ASSERT_TRUE(Run({{"/A"}, 40}).killed);
    c.spoil(*this);
    // Work the killed run left uncommitted is rolled back when the database is next opened, as
    // Oracle's recovery does before anyone reads it: a resume starts from what is committed.
    OciStandin_Sql("select 1 from DUAL");
    OciStandin_Reset();
    const std::vector<std::string> before = Database();
    const std::string progress = fs::exists(Path("MgrKestrel.progress")) ? Progress() : "";
    const Ended refused = Run({{"/A", "/RESUME"}});
    EXPECT_EQ(refused.status, 2);
    EXPECT_THAT(refused.err, HasSubstr(c.message));
    EXPECT_THAT(RunLog(), HasSubstr(c.message));
    EXPECT_EQ(refused.roundTrips, 0) << "no Oracle call";
    EXPECT_EQ(Differences(Database(), before), "");
    EXPECT_EQ(fs::exists(Path("MgrKestrel.progress")) ? Progress() : "", progress);
  }
}

TEST_P(ResumeTest, ProgressFileIsOwnerOnlyAndALeftOverWriteBesideItIsHarmless) {
  ASSERT_TRUE(Run({{"/A"}, 60}).killed);
  EXPECT_EQ(fs::status(Path("MgrKestrel.progress")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // A write killed before its rename leaves its temporary file; the progress file is the old one.
  WriteFileAtomically(Path("MgrKestrel.progress.tmp-Ab12Cd"), Progress().substr(0, 40));
  const Ended resumed = Run({{"/A", "/RESUME"}});
  EXPECT_EQ(resumed.status, kExitFailures) << resumed.err << RunLog();
  EXPECT_THAT(RunLog(), HasSubstr("\r\nResumed from the run of 05.06.2024 07:08:09\r\n"));
}

// The tables with a refused row of the sample: never done, copied again by every resume.
constexpr int kTablesNeverDone = 3;  // tHE_SetSubj, tHE_Move, tHE_MoveItem

// On the sample without its planted problems, so that the run, once resumed, is recorded whole.
TEST_P(ResumeTest, ATableWhoseOracleCountChangedIsCopiedAgainAndTheRestReportedDoneEarlier) {
  test::RemovePlantedProblems(site);
  const Ended whole = Run({});
  ASSERT_EQ(whole.status, 0) << RunLog();
  const std::vector<std::string> expected = Database();
  Clear();
  // Stopped after Copy Rows, then someone deletes a row of tHE_Stock.
  ASSERT_TRUE(Run({{"/A"}, whole.roundTrips - 8}).killed);
  ASSERT_TRUE(RunProgress::FromJson(Progress()).copiedTables.contains("tHE_Stock"));
  OciStandin_Sql("DELETE FROM THE_STOCK WHERE ANID = 7");
  OciStandin_Reset();
  const Ended resumed = Run({{"/A", "/RESUME"}});
  EXPECT_EQ(resumed.status, 0) << resumed.err << RunLog();
  const std::string log = RunLog();
  const std::string tables = std::to_string(sample::SampleTables(kResumeRows).size());
  const std::string stock = SourceRows("tHE_Stock");
  EXPECT_THAT(log, HasSubstr("\r\nCopy Rows: " + tables + " tables done earlier, 0 to copy\r\n"));
  EXPECT_THAT(log,
              HasSubstr("\r\nTable tHE_Stock: copied again, " + std::to_string(std::stoll(stock) - 1) +
                        " rows in Oracle, " + stock + " recorded by the run of 05.06.2024 07:08:09\r\n"));
  EXPECT_THAT(log, HasSubstr("\r\nCreate Tables: " + tables + " tables done earlier, 0 to create\r\n"));
  EXPECT_EQ(Differences(Database(), expected), "");
  const std::string csv = ReportCsv();
  EXPECT_THAT(csv, HasSubstr("tHE_SetItem,done earlier,not verified," + SourceRows("tHE_SetItem") + ","));
  EXPECT_THAT(csv, HasSubstr("tHE_Stock,ok,verified," + stock + ","));

  // Everything is recorded now: a further resume does nothing at all.
  const Ended again = Run({{"/A", "/RESUME"}});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.roundTrips, 0);
  EXPECT_THAT(RunLog(), HasSubstr("\r\nNothing left to do: the run of 05.06.2024 07:08:09 finished\r\n"));
}

TEST_P(ResumeTest, ASourceThatEndsItsResultEarlyIsCaughtByItsOwnCount) {
  Launch launch;
  launch.shortTable = "tHE_Stock";
  const Ended run = Run(launch);
  EXPECT_EQ(run.status, kExitFailures);
  const std::string log = RunLog();
  const std::string stock = SourceRows("tHE_Stock");
  EXPECT_THAT(log, HasSubstr("\r\nTable tHE_Stock: " + stock + " rows in SQL Server, but " +
                             std::to_string(std::stoll(stock) - 1) + " read\r\n"));
  const RunProgress progress = RunProgress::FromJson(Progress());
  EXPECT_FALSE(progress.copiedTables.contains("tHE_Stock"));
  EXPECT_TRUE(progress.copiedTables.contains("tHE_SetItem"));
  EXPECT_FALSE(progress.finished);
  EXPECT_THAT(ReportCsv(),
              HasSubstr("tHE_Stock,mismatch,not verified," + std::to_string(std::stoll(stock) - 1) + ","));
  // A resume with a source that now answers whole copies that table again, beside those never done.
  const Ended resumed = Run({{"/A", "/RESUME"}});
  EXPECT_EQ(resumed.status, kExitFailures) << RunLog();
  const int tables = static_cast<int>(sample::SampleTables(kResumeRows).size());
  EXPECT_THAT(RunLog(),
              HasSubstr("\r\nCopy Rows: " + std::to_string(tables - kTablesNeverDone - 1) +
                        " tables done earlier, " + std::to_string(kTablesNeverDone + 1) + " to copy\r\n"));
}

INSTANTIATE_TEST_SUITE_P(CopySessions, ResumeTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "CopySessions" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kestrel
