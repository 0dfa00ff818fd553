// Resuming a run that stopped, on the OCI stand-in as Oracle: each run is a child process (as the
// program is one), its Oracle database a file that outlives it, its SQL Server the test double.
// The kill test ends the child with SIGKILL after a chosen number of Oracle calls, resumes, and
// holds the database against that of a run that was never stopped.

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
#include <set>
#include <sstream>

#include "OciStandin.h"
#include "base/FileIO.h"
#include "db/SnapshotFile.h"
#include "db/oci/OciDriver.h"
#include "shell/RunProgress.h"
#include "support/FakeServer.h"
#include "support/FakeUi.h"
#include "support/TestContext.h"
#include "wizard/Wizard.h"

namespace kestrel {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

const char* const kSettings =
    "[Connect]\r\nConnectSQL=1\r\nConnectORA=1\r\nSQLServer=srcsrv\r\nSQLDatabase=TESSARON\r\n"
    "SQLUsername=sa\r\nSQLPassword=sapw\r\nORAHost=db1\r\nORAPort=1521\r\nORASID=XE\r\n"
    "ORAUsername=sys\r\nORAPassword=manager\r\n"
    "[Create]\r\nCreateORAUser=0\r\nCreateORAUserAll=0\r\nCreateORADatabase=0\r\neORADatabaseName=sales\r\n"
    "[Migrate]\r\nMigrateTablesCreateTables=1\r\nMigrateTablesCopyRows=1\r\nMigrateTablesCreateIndexes=1\r\n"
    "MigrateTablesCreateRIs=1\r\nMigrateProgramSupportObjects=1\r\nMigrateProgramSQLObjects=1\r\n"
    "MigrateProgramSQLis=1\r\nMigrateValidation=1\r\nMigrateTessaronIni=0\r\n"
    "[Finish]\r\nFinishTessaronExe=0\r\n";

constexpr int kBigRows = 300;  // more than one array of rows

// What a child run is given, and what it leaves.
struct Launch {
  std::vector<std::string> args = {"/A"};
  long long killAt = 0;  // OciStandin_KillAt
  bool afterWork = false;
  bool sourceEndsEarly = false;   // tBig's result ends one row short, without an error
  bool refusedParentRow = false;  // tParent, which tChild references, has a row Oracle refuses
  bool extraParentRow = false;    // tParent has a fourth row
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
  ResumeTest() {
    WriteCatalogue();
    WriteFileAtomically(Path("MgrKestrel.ini"), Settings());
    setenv("KESTREL_STANDIN_DATABASE", Path("oracle.db").c_str(), 1);
  }
  ~ResumeTest() override {
    OciStandin_Reset();
    unsetenv("KESTREL_STANDIN_DATABASE");
  }

  std::string Path(const std::string& name) const { return dir.Path() + name; }
  std::string Settings() const {
    std::string settings = kSettings;
    settings.insert(settings.find("[Migrate]\r\n") + 11,
                    "CopySessions=" + std::to_string(GetParam()) + "\r\n");
    return settings;
  }
  std::string Progress() const { return ReadWholeFile(Path("MgrKestrel.progress")); }

  void Snapshot(const std::string& name, const FakeTable& t) {
    WriteSnapshotFile(Path(name), t.Infos(), t.rows);
  }

  void WriteCatalogue() {
    Snapshot("MigrateTables.vtd", {{"TableName"}, {{"tParent"}, {"tChild"}, {"tBig"}, {"tRX_SQLiStep"}}});
    FakeTable structures{{"TableName",
                          {"ZapSt", FieldType::SmallInt},
                          "FieldName",
                          "ORADataType",
                          "ORASize",
                          "ORADec",
                          "ORADefaultValue",
                          "Required"},
                         {{"tParent", 1, "acCode", "varchar2", "10", "", "", "T"},
                          {"tParent", 2, "acName", "varchar2", "30", "", "", ""},
                          {"tChild", 1, "anNo", "number", "10", "0", "", "T"},
                          {"tChild", 2, "acParent", "varchar2", "10", "", "", ""},
                          {"tBig", 1, "anId", "number", "10", "0", "", "T"},
                          {"tBig", 2, "acText", "varchar2", "40", "", "", ""}}};
    int z = 1;
    for (const char* c : {"acKey", "anNo", "acView", "acSetOf", "acDescr", "acSQLExp", "acSQLExport2"}) {
      const std::string col = c;
      const bool clob = col.starts_with("acSQL");
      structures.rows.push_back({"tRX_SQLiStep", z++, col,
                                 clob            ? "clob"
                                 : col == "anNo" ? "number"
                                                 : "varchar2",
                                 clob            ? ""
                                 : col == "anNo" ? "5"
                                                 : "255",
                                 col == "anNo" ? "0" : "", "", ""});
    }
    Snapshot("MigrateTableStructures.vtd", structures);
    Snapshot(
        "MigrateTableIndexes.vtd",
        {{"TableName", {"ZapSt", FieldType::SmallInt}, "FieldsName", "IndexName", "ixPrimary", "ixUnique"},
         {{"tParent", 1, "acCode", "pkParent", "T", "T"},
          {"tChild", 1, "anNo", "pkChild", "T", "T"},
          {"tChild", 2, "acParent", "ixChildParent", "", ""},
          {"tBig", 1, "anId", "pkBig", "T", "T"}}});
    Snapshot("MigrateTableRIs.vtd", {{"TableName",
                                      "FieldName",
                                      {"RefID", FieldType::Integer},
                                      {"RefNo", FieldType::Integer},
                                      "RefTable",
                                      "RefField",
                                      "RefCascadeUpdate",
                                      "RefCascadeDelete"},
                                     {{"tChild", "acParent", 1, 1, "tParent", "acCode", "T", "T"}}});
    Snapshot("MigrateSQLs.vtd", {{{"Naziv", FieldType::String, 128}, "Tip", {"ORAExp", FieldType::Memo}},
                                 {{"pZE_FillDashTables", "P",
                                   "create or replace procedure pZE_FillDashTables is\r\nbegin\r\n"
                                   "  null;\r\nend;\r\n/\r\n"}}});
    Snapshot("MigrateSQLInterActives.vtd",
             {{{"Kljuc", FieldType::FixedChar, 7},
               {"Poz", FieldType::SmallInt},
               {"Pregled", FieldType::FixedChar, 1},
               {"Vrsta", FieldType::FixedChar, 1},
               {"Opis", FieldType::String, 255},
               {"acORAExp", FieldType::Memo},
               {"acORAExport2", FieldType::Memo}},
              {{"ABC", 1, "V", "S", "new", "select 1 from dual", Variant()},
               {"NEW", 2, "V", "S", "added", "select 2 from dual", Variant()}}});
    const char* scripts[][2] = {
        // The package Create RIs calls, as the catalogue's script installs it.
        {"MigrateSupportObjects0Emu.sql",
         "create table tEmu0 (a number);\r\n"
         "create or replace package update_cascade as\r\n"
         "  procedure on_table(t varchar2, k varchar2, a boolean, b boolean);\r\nend;\r\n/\r\n"
         "create or replace package body update_cascade as\r\n"
         "  procedure on_table(t varchar2, k varchar2, a boolean, b boolean) is begin null; "
         "end;\r\nend;\r\n/\r\n"},
        {"MigrateSupportObjects1Typ.sql", "create table tTyp1 (a number);\r\n"},
        {"MigrateSupportObjects2Seq.sql", "create sequence sqEmu2 start with 1 increment by 1;\r\n"},
        {"MigrateSupportObjects3Emu.sql",
         "create table tEmu3 (a number);\r\ncreate index ixEmu3 on tEmu3 (a);\r\n"},
        {"MigrateSupportObjects4Tmp.sql",
         "create global temporary table tTmp4 (a number) on commit delete rows;\r\n"},
        {"MigrateSupportObjects5Trg.sql", "create table tTrg5 (a number);\r\n"},
        {"MigrateSupportObjects6Tmp.sql", "create table tTmp6 (a number);\r\n"},
    };
    for (const auto& s : scripts) WriteFileAtomically(Path(s[0]), s[1]);
  }

  static void FillSource(FakeSqlServer& src, const Launch& launch) {
    const bool endsEarly = launch.sourceEndsEarly;
    FakeTable parent{{{"acCode", FieldType::String, 10}, {"acName", FieldType::String, 40}},
                     {{"P1", "one"}, {"P2", "two"}, {"P3", "three"}}};
    // Longer than Oracle's VARCHAR2(30).
    if (launch.refusedParentRow) parent.rows.push_back({"P9", std::string(35, 'x')});
    if (launch.extraParentRow) parent.rows.push_back({"P4", "four"});
    src.CreateTable("tParent", parent);
    FakeTable child{{{"anNo", FieldType::Integer}, {"acParent", FieldType::String, 10}}, {}};
    for (int i = 1; i <= 12; ++i) child.rows.push_back({i, "P" + std::to_string(1 + i % 3)});
    src.CreateTable("tChild", child);
    FakeTable big{{{"anId", FieldType::Integer}, {"acText", FieldType::String, 40}}, {}};
    for (int i = 1; i <= kBigRows; ++i) big.rows.push_back({i, "row " + std::to_string(i)});
    src.CreateTable("tBig", big);
    src.CreateTable("tRX_SQLiStep", {{{"acKey", FieldType::String, 7},
                                      {"anNo", FieldType::Integer},
                                      {"acView", FieldType::String, 1},
                                      {"acSetOf", FieldType::String, 1},
                                      {"acDescr", FieldType::String, 255},
                                      {"acSQLExp", FieldType::Memo},
                                      {"acSQLExport2", FieldType::Memo}},
                                     {{"ABC", 1, "A", "B", "kept", "select 1", "select 2"}}});
    if (endsEarly) {
      // The count is right; the rows stop one short, as a result cut off without an error would.
      src.Answer("from tBig", [&src](const std::string& sql) {
        FakeTable t = src.Select(sql);
        if (sql.find("count(") == std::string::npos) t.rows.pop_back();
        return t;
      });
    }
  }

  // One run of the program in a child process.
  Ended Run(const Launch& launch) {
    OciStandin_Reset();  // no database handle crosses the fork
    // The clock stands still: an earlier run's record would give this one's a suffix.
    ForgetRecords();
    const std::string errPath = Path("stderr.txt");
    const std::string tripsPath = Path("trips.txt");
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      OciStandin_AddAccount("sys", "manager");
      // What the Create page's tablespace list reads.
      OciStandin_Sql("CREATE TABLE IF NOT EXISTS DBA_DATA_FILES (TABLESPACE_NAME, FILE_ID, BYTES, STATUS)");
      OciStandin_Sql("CREATE TABLE IF NOT EXISTS DBA_FREE_SPACE (TABLESPACE_NAME, FILE_ID, BYTES)");
      FakeUi ui;
      ui.headless = true;
      Context ctx(ui, dir.Path(), kTestHostName, TestClock);
      FakeSqlServer src;
      FakeSqlServer catalogue;
      FillSource(src, launch);
      auto oracle = MakeOciDriver(KESTREL_OCI_STANDIN_PATH);
      ctx.SetDrivers({oracle.get(), &src, &catalogue});
      int status = 100;
      {
        Wizard w(ctx);
        std::ostringstream console;
        w.FormCreate(launch.args, Path("MgrKestrel"), console);
        OciStandin_ResetRoundTrips();
        OciStandin_KillAt(launch.killAt, launch.afterWork ? 1 : 0);
        w.FormPaint();
        w.FormClose();
        status = w.ExitStatus();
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
    sqlite3_open_v2(Path("oracle.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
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
      for (const std::string& row : rows("SELECT * FROM \"" + name + "\"")) out.push_back(name + ": " + row);
    }
    // Oracle's own account of sequences and stored objects, whatever the stand-in keeps them in.
    for (const std::string& row :
         rows("SELECT SEQUENCE_NAME, MIN_VALUE, MAX_VALUE, INCREMENT_BY, LAST_NUMBER "
              "FROM USER_SEQUENCES"))
      out.push_back("USER_SEQUENCES: " + row);
    for (const std::string& row :
         rows("SELECT OBJECT_NAME, OBJECT_TYPE, STATUS, TEMPORARY FROM USER_OBJECTS"))
      out.push_back("USER_OBJECTS: " + row);
    sqlite3_close(db);
    return out;
  }

  // The error-log file of the last run that closed.
  std::string RunLog() const {
    const std::string path = Path("MgrKestrelError_" + std::string(kTestFileTimestamp) + ".log");
    return fs::exists(path) ? ReadWholeFile(path) : "";
  }

  // The error-log files and reports of the runs so far (their journals stay).
  void ForgetRecords() {
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      const std::string name = e.path().filename().string();
      if ((name.starts_with("MgrKestrelError_") && !name.ends_with(".partial.log")) ||
          name.starts_with("MgrKestrelReport_"))
        fs::remove(e.path());
    }
  }

  // Starts again from an empty Oracle database and no progress file.
  void Clear() {
    for (const auto& e : fs::directory_iterator(dir.Path())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("oracle.db") || name.starts_with("MgrKestrel.progress") ||
          name.starts_with("MgrKestrelError_") || name.starts_with("MgrKestrelReport_"))
        fs::remove(e.path());
    }
  }

  TempDir dir;
};

// The lines only one side has, marked "-" (expected only) and "+" (found only).
std::string Differences(const std::vector<std::string>& found, const std::vector<std::string>& expected) {
  std::string out;
  for (const std::string& line : expected)
    if (std::find(found.begin(), found.end(), line) == found.end()) out += "- " + line + "\n";
  for (const std::string& line : found)
    if (std::find(expected.begin(), expected.end(), line) == expected.end()) out += "+ " + line + "\n";
  return out;
}

TEST_P(ResumeTest, KilledAnywhereAndResumedEndsWithTheDatabaseOfARunNeverStopped) {
  // tParent keeps a refused row, so every resume copies it again under tChild's foreign key.
  Launch plain;
  plain.refusedParentRow = true;
  const Ended whole = Run(plain);
  ASSERT_FALSE(whole.killed);
  ASSERT_EQ(whole.status, 1) << whole.err << RunLog();
  const std::vector<std::string> expected = Database();
  ASSERT_GT(whole.roundTrips, 20);
  EXPECT_THAT(expected, testing::Contains(HasSubstr("RTCHILD_1|TCHILD|CONSTRAINT|")));
  EXPECT_THAT(expected, testing::Contains(HasSubstr("IXCHILDPARENT|TCHILD|INDEX|")));
  EXPECT_THAT(expected, testing::Contains(HasSubstr("PKPARENT|TPARENT|CONSTRAINT|")));
  EXPECT_THAT(expected, testing::Contains(HasSubstr("USER_SEQUENCES: SQEMU2|1|")));
  EXPECT_THAT(expected, testing::Contains(HasSubstr("USER_OBJECTS: TTMP4|TABLE|VALID|Y|")));
  EXPECT_THAT(expected, testing::Contains("USER_OBJECTS: UPDATE_CASCADE|PACKAGE BODY|VALID|N|"));
  EXPECT_THAT(expected, testing::Contains("USER_OBJECTS: PZE_FILLDASHTABLES|PROCEDURE|VALID|N|"));

  // Each kill point once before its call reaches the database and once after its work is done
  // but before the program hears of it.
  const char* stride = std::getenv("KESTREL_RESUME_KILL_STRIDE");
  const long long step = stride ? std::max(1LL, std::atoll(stride)) : 1;
  std::set<std::string> foundInOracle;
  std::cerr << "kill test: " << whole.roundTrips << " Oracle calls, every " << step << "\n";
  for (long long at = 1; at < whole.roundTrips; at += step) {
    for (bool afterWork : {false, true}) {
      SCOPED_TRACE("killed at Oracle call " + std::to_string(at) + (afterWork ? " after its work" : ""));
      Clear();
      Launch killedAt = plain;
      killedAt.killAt = at;
      killedAt.afterWork = afterWork;
      const Ended killed = Run(killedAt);
      ASSERT_TRUE(killed.killed) << killed.err;
      // The progress file is whole, whatever instant the kill came.
      ASSERT_NO_THROW(RunProgress::FromJson(Progress()));
      Launch resume = plain;
      resume.args = {"/A", "/RESUME"};
      const Ended resumed = Run(resume);
      ASSERT_FALSE(resumed.killed);
      EXPECT_EQ(resumed.status, whole.status) << resumed.err << RunLog();
      EXPECT_EQ(Differences(Database(), expected), "") << RunLog();
      if (HasFailure()) return;
      const std::string log = RunLog();
      for (size_t at = log.find(": found in Oracle, recorded as done"); at != std::string::npos;
           at = log.find(": found in Oracle, recorded as done", at + 1))
        foundInOracle.insert(log.substr(log.rfind('\n', at) + 1, at - log.rfind('\n', at) - 1));
    }
  }
  // A kill between Oracle's work and the program's record of it: the resume finds the object.
  if (step == 1) {
    for (const char* name : {"PKPARENT", "PKCHILD", "IXCHILDPARENT", "RTCHILD_1", "TEMU0", "SQEMU2", "TTMP4"})
      EXPECT_TRUE(foundInOracle.contains(name)) << name;
  }
}

// What changed in Oracle or in the source while the run stood still, after Create RIs: the table
// is copied again under the foreign keys that reference it (disabled for its copy, enabled after),
// or made again with its indexes and keys; tables done earlier keep their rows.
TEST_P(ResumeTest, AChangeAfterTheKillIsCopiedAgainWithoutLosingAChildRowOrAKey) {
  struct Case {
    const char* name;
    bool extraSourceRow;  // the source gains tParent's row P4 while the run stands still
    bool refusedRow;      // tParent has a row Oracle refuses: it is never done, and the run ends with 1
    std::vector<std::string> oracleChanges;  // raw SQL on the stand-in's database
    std::vector<std::string> logLines;
  };
  const std::vector<Case> cases = {
      {"a row added to the parent in Oracle",
       false,
       false,
       {"INSERT INTO TPARENT VALUES ('P8', 'eight')"},
       {"Table tParent: copied again, 4 rows in Oracle, 3 recorded by the run of 05.06.2024 07:08:09",
        "Table tParent: foreign key RTCHILD_1 of TCHILD disabled while its rows are copied again",
        "Foreign key RTCHILD_1 of TCHILD: enabled again"}},
      {"a row added to the parent in the source",
       true,
       false,
       {},
       {"Table tParent: copied again, 4 rows in SQL Server, 3 read by the run of 05.06.2024 07:08:09",
        "Table tParent: foreign key RTCHILD_1 of TCHILD disabled while its rows are copied again"}},
      // Besides, an index and a key found in Oracle with another definition are dropped and made again.
      {"the definition of a parent not done changed in Oracle",
       false,
       true,
       {"ALTER TABLE TPARENT ADD COLUMN ACNOTE VARCHAR2(5)",
        "UPDATE STANDIN_DICTIONARY SET DEFINITION = 'CREATE INDEX IXCHILDPARENT ON TCHILD (ANNO)' "
        "WHERE NAME = 'IXCHILDPARENT'",
        "UPDATE STANDIN_DICTIONARY SET DEFINITION = replace(DEFINITION, 'PRIMARY KEY', 'UNIQUE') "
        "WHERE NAME = 'PKBIG'"},
       {"Table tParent: created again; its indexes and keys, and the foreign keys that reference it, are "
        "made again by Create Indexes and Create RIs",
        "PKPARENT: not found in Oracle, made now", "RTCHILD_1: not found in Oracle, made now",
        "PKCHILD: found in Oracle, recorded as done",
        "IXCHILDPARENT: found in Oracle unlike the statement, dropped and made again",
        "PKBIG: found in Oracle unlike the statement, dropped and made again"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    Launch whole;
    whole.extraParentRow = c.extraSourceRow;
    whole.refusedParentRow = c.refusedRow;
    const int status = c.refusedRow ? 1 : 0;
    ASSERT_EQ(Run(whole).status, status) << RunLog();
    const std::vector<std::string> expected = Database();
    Clear();
    Launch first;
    first.refusedParentRow = c.refusedRow;
    const Ended full = Run(first);
    ASSERT_EQ(full.status, status);
    Clear();
    first.killAt = full.roundTrips - 2;
    ASSERT_TRUE(Run(first).killed);
    const RunProgress progress = RunProgress::FromJson(Progress());
    ASSERT_TRUE(progress.finishedSteps.contains("Create RIs"));
    for (const std::string& change : c.oracleChanges)
      ASSERT_EQ(std::string(OciStandin_Sql(change.c_str())), "");
    OciStandin_Reset();
    Launch resume = whole;
    resume.args = {"/A", "/RESUME"};
    const Ended resumed = Run(resume);
    EXPECT_EQ(resumed.status, status) << resumed.err << RunLog();
    const std::string log = RunLog();
    for (const std::string& line : c.logLines) EXPECT_THAT(log, HasSubstr("\r\n" + line + "\r\n"));
    EXPECT_EQ(Differences(Database(), expected), "") << log;
    const std::string csv =
        ReadWholeFile(Path("MgrKestrelReport_" + std::string(kTestFileTimestamp) + ".csv"));
    EXPECT_THAT(csv, HasSubstr("tChild,done earlier,not verified,12,"));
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
  const std::string stamp = kTestTimestamp;
  const std::vector<Case> cases = {
      {"no progress file", [](ResumeTest& t) { fs::remove(t.Path("MgrKestrel.progress")); },
       "Cannot resume: there is no progress file"},
      {"a changed snapshot",
       [](ResumeTest& t) {
         t.Snapshot("MigrateTables.vtd", {{"TableName"}, {{"tParent"}, {"tChild"}, {"tRX_SQLiStep"}}});
       },
       "Cannot resume: the table snapshot MigrateTables.vtd changed since the run of 05.06.2024 07:08:09"},
      {"a changed script",
       [](ResumeTest& t) {
         WriteFileAtomically(t.Path("MigrateSupportObjects5Trg.sql"), "create table x (a number);");
       },
       "Cannot resume: the script MigrateSupportObjects5Trg.sql changed since the run of"},
      {"another Oracle host",
       [](ResumeTest& t) {
         std::string ini = ReadWholeFile(t.Path("MgrKestrel.ini"));
         ini.replace(ini.find("ORAHost=db1"), 11, "ORAHost=db2");
         WriteFileAtomically(t.Path("MgrKestrel.ini"), ini);
       },
       "Cannot resume: the Oracle host changed since the run of"},
      {"another source connection string",
       [](ResumeTest& t) {
         WriteFileAtomically(
             t.Path("MgrKestrel.ini"),
             ReadWholeFile(t.Path("MgrKestrel.ini")) +
                 "[SQLServer]\r\nConnectionString=DSN=other;UID=$(username);PWD=$(password)\r\n");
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    WriteCatalogue();
    WriteFileAtomically(Path("MgrKestrel.ini"), Settings());
    ASSERT_TRUE(Run({{"/A"}, 40}).killed);
    c.spoil(*this);
    // Work the killed run left uncommitted is rolled back when the database is next opened, as
    // Oracle's recovery does before anyone reads it: a resume starts from what is committed.
    OciStandin_Sql("select 1 from DUAL");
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
  EXPECT_EQ(resumed.status, 0) << resumed.err << RunLog();
  EXPECT_THAT(RunLog(), HasSubstr("\r\nResumed from the run of 05.06.2024 07:08:09\r\n"));
}

TEST_P(ResumeTest, ATableWhoseOracleCountChangedIsCopiedAgainAndTheRestReportedDoneEarlier) {
  const Ended whole = Run({});
  ASSERT_EQ(whole.status, 0) << RunLog();
  const std::vector<std::string> expected = Database();
  Clear();
  // Stopped after Copy Rows, then someone deletes a row of tBig.
  ASSERT_TRUE(Run({{"/A"}, whole.roundTrips - 8}).killed);
  ASSERT_TRUE(RunProgress::FromJson(Progress()).copiedTables.contains("tBig"));
  {
    sqlite3* db = nullptr;
    sqlite3_open(Path("oracle.db").c_str(), &db);
    sqlite3_exec(db, "DELETE FROM TBIG WHERE ANID = 7", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const Ended resumed = Run({{"/A", "/RESUME"}});
  EXPECT_EQ(resumed.status, 0) << resumed.err << RunLog();
  const std::string log = RunLog();
  EXPECT_THAT(log, HasSubstr("\r\nCopy Rows: 4 tables done earlier, 0 to copy\r\n"));
  EXPECT_THAT(log, HasSubstr("\r\nTable tBig: copied again, 299 rows in Oracle, 300 recorded by the run of "
                             "05.06.2024 07:08:09\r\n"));
  EXPECT_THAT(log, HasSubstr("\r\nCreate Tables: 4 tables done earlier, 0 to create\r\n"));
  EXPECT_EQ(Differences(Database(), expected), "");
  const std::string csv = ReadWholeFile(Path("MgrKestrelReport_" + std::string(kTestFileTimestamp) + ".csv"));
  EXPECT_THAT(csv, HasSubstr("tParent,done earlier,not verified,3,"));
  EXPECT_THAT(csv, HasSubstr("tBig,ok,verified,300,"));

  // Everything is recorded now: a further resume does nothing at all.
  const Ended again = Run({{"/A", "/RESUME"}});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.roundTrips, 0);
  EXPECT_THAT(RunLog(), HasSubstr("\r\nNothing left to do: the run of 05.06.2024 07:08:09 finished\r\n"));
}

TEST_P(ResumeTest, ASourceThatEndsItsResultEarlyIsCaughtByItsOwnCount) {
  Launch launch;
  launch.sourceEndsEarly = true;
  const Ended run = Run(launch);
  EXPECT_EQ(run.status, 1);
  const std::string log = RunLog();
  EXPECT_THAT(log, HasSubstr("\r\nTable tBig: 300 rows in SQL Server, but 299 read\r\n"));
  const RunProgress progress = RunProgress::FromJson(Progress());
  EXPECT_FALSE(progress.copiedTables.contains("tBig"));
  EXPECT_TRUE(progress.copiedTables.contains("tChild"));
  EXPECT_FALSE(progress.finished);
  const std::string csv = ReadWholeFile(Path("MgrKestrelReport_" + std::string(kTestFileTimestamp) + ".csv"));
  EXPECT_THAT(csv, HasSubstr("tBig,mismatch,not verified,299,"));
  // A resume with a source that now answers whole copies that table alone.
  const Ended resumed = Run({{"/A", "/RESUME"}});
  EXPECT_EQ(resumed.status, 0) << RunLog();
  EXPECT_THAT(RunLog(), HasSubstr("\r\nCopy Rows: 3 tables done earlier, 1 to copy\r\n"));
}

INSTANTIATE_TEST_SUITE_P(CopySessions, ResumeTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "CopySessions" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kestrel
