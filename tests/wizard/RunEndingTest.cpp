// How a run ends, on the test double: the exit status, errors where nobody watches, a stop
// signal at a row boundary and from the signal's thread, the journal, and the schema that a
// log-on replays.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include "base/FileIO.h"
#include "programmability/SupportObjects.h"
#include "shell/ResumePolicy.h"
#include "shell/RunProgress.h"
#include "support/TestContext.h"
#include "wizard/Wizard.h"

namespace kestrel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// CopySessions=1: the test doubles keep one transaction for all their connections, so these runs
// copy on the wizard's own session.
const char* const kEveryBoxCleared =
    "[Connect]\nConnectSQL=0\nConnectORA=0\n[Create]\nCreateORAUser=0\nCreateORAUserAll=0\n"
    "CreateORADatabase=0\n[Migrate]\nCopySessions=1\nMigrateTablesCreateTables=0\nMigrateTablesCopyRows=0\n"
    "MigrateTablesCreateIndexes=0\nMigrateTablesCreateRIs=0\nMigrateProgramSupportObjects=0\n"
    "MigrateProgramSQLObjects=0\nMigrateProgramSQLis=0\nMigrateValidation=0\nMigrateTessaronIni=0\n"
    "[Finish]\nFinishTessaronExe=0\n";

class RunEndingTest : public ::testing::Test {
 protected:
  std::string Exe() const { return t.PathOf("MgrKestrel"); }
  std::string Ini() const { return t.PathOf("MgrKestrel.ini"); }
  // The settings file with every box cleared but the one named `key`.
  void SettingsWith(const std::string& key) {
    std::string ini = kEveryBoxCleared;
    if (!key.empty()) ini.replace(ini.find(key + "=0"), key.size() + 2, key + "=1");
    WriteFileAtomically(Ini(), ini);
  }
  std::vector<std::string> Files(const std::string& suffix) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(t.ExeDir())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("MgrKestrelError_") && name.ends_with(suffix)) out.push_back(e.path().string());
    }
    return out;
  }
  std::vector<std::string> Journals() const { return Files(".partial.log"); }
  std::vector<std::string> ErrorLogs() const {
    std::vector<std::string> out;
    for (const std::string& f : Files(".log"))
      if (!f.ends_with(".partial.log")) out.push_back(f);
    return out;
  }
  // Supporting Objects with every script present; `failing` fails its statement.
  void SupportScripts(const std::string& failing = "") {
    for (const char* script : kSupportObjectScripts) t.WriteFile(script, "create sequence s;\r\n");
    if (!failing.empty())
      t.oracle.FailWhen(failing, "ORA-00955: name is already used by an existing object", 955);
  }

  TestContext t;
  Wizard w{t.ctx};
  std::ostringstream console;
};

TEST_F(RunEndingTest, ExitStatusIsZeroForACleanRunAndOneWithAFailedStatement) {
  SettingsWith("");
  w.FormCreate({"/A"}, Exe(), console);
  w.FormPaint();
  ASSERT_TRUE(t.ui.closed);
  ASSERT_TRUE(w.FormClose());
  EXPECT_EQ(w.ExitStatus(), kExitOk);

  // One failed statement of a script: the run goes on, and the status tells it.
  t.OpenOracle();
  SupportScripts("create sequence s");
  t.ctx.form.cbMigrateProgramSupportObjects.SetChecked(true);
  t.ctx.form.pc.SetActivePage(Page::tsMigrate);
  w.bProcessClick();
  EXPECT_TRUE(t.ctx.form.cbMigrateProgramSupportObjectsDone.Checked());
  ASSERT_TRUE(w.FormClose());
  EXPECT_EQ(w.ExitStatus(), kExitFailures);
}

// A progress file that cannot be written (here a folder stands where it goes) leaves the window
// working, with one line saying so; an unattended night does not start without it.
TEST_F(RunEndingTest, AProgressFileThatCannotBeWrittenStopsOnlyTheUnattendedRun) {
  SettingsWith("");
  std::filesystem::create_directory(ProgressFilePath(Ini()));
  w.FormCreate({}, Exe(), console);
  t.ctx.form.pc.SetActivePage(Page::tsConnect);
  EXPECT_NO_THROW(w.bProcessClick());
  EXPECT_THAT(t.LogLines(), Contains(StartsWith("This run cannot be resumed: ")));
  EXPECT_THAT(t.ui.errorBoxes, IsEmpty());
  EXPECT_EQ(w.ProcessLine(), "Process: cannot be resumed, see the log");
  EXPECT_THAT(w.ProcessLineDetail(), HasSubstr("\nThis run cannot be resumed: "));
  EXPECT_EQ(w.ProcessFailures(), 0);
  w.bProcessClick();  // said once
  EXPECT_EQ(w.ProcessLine(), "Process: no errors");
  ASSERT_TRUE(w.FormClose());

  TestContext night;
  night.WriteFile("MgrKestrel.ini", ReadWholeFile(Ini()));
  std::filesystem::create_directory(ProgressFilePath(night.PathOf("MgrKestrel.ini")));
  night.ui.headless = true;
  Wizard unattended(night.ctx);
  unattended.FormCreate({"/A"}, night.PathOf("MgrKestrel"), console);
  unattended.FormPaint();
  EXPECT_TRUE(night.ui.closed);
  ASSERT_TRUE(unattended.FormClose());
  EXPECT_EQ(unattended.ExitStatus(), kExitRunStopped);
  EXPECT_THAT(night.LogLines(), Not(Contains(HasSubstr("Connect Start"))));
}

// The finishing command is named only where the progress file records work of the run: a Connect
// that fails records none.
TEST_F(RunEndingTest, NoResumeAdviceWhereNothingIsRecorded) {
  SettingsWith("ConnectORA");
  t.oracle.Unreachable("ORA-12170: TNS:Connect timeout occurred", 12170);
  w.FormCreate({}, Exe(), console);
  t.ctx.form.pc.SetActivePage(Page::tsConnect);
  EXPECT_THROW(w.bProcessClick(), std::exception);
  w.ErrorShown("ORA-12170: TNS:Connect timeout occurred");
  EXPECT_EQ(w.ProcessLine(), "Process: 1 error, see the log");
  EXPECT_EQ(w.ProcessFailuresText(), "Process: 1 error in the run log (the error log is written at close)");
  w.LogProcessFailures();
  EXPECT_THAT(t.LogLines(), Contains(w.ProcessFailuresText()));
  ASSERT_TRUE(w.FormClose());
  EXPECT_THAT(w.ClosingText(), Not(HasSubstr("To finish this run")));
}

TEST_F(RunEndingTest, ErrorThatStopsAnUnattendedRunNobodySeesClosesTheWindowWithTwo) {
  // Supporting Objects on a closed Oracle session: the run stops there.
  SettingsWith("MigrateProgramSupportObjects");
  SupportScripts();
  t.ui.headless = true;
  w.FormCreate({"/A"}, Exe(), console);
  EXPECT_TRUE(w.NobodyWatches());
  EXPECT_NO_THROW(w.FormPaint());
  EXPECT_TRUE(t.ui.closed);
  EXPECT_THAT(t.ui.errorBoxes, IsEmpty());
  EXPECT_THAT(t.LogLines(), Contains("Error: Operation is not allowed when the connection is closed. The "
                                     "Oracle connection is not open: Process on the Connect page opens it."));
  EXPECT_EQ(t.ctx.form.pc.ActivePage(), Page::tsMigrate);  // Finish never came
  ASSERT_TRUE(w.FormClose());
  EXPECT_EQ(w.ExitStatus(), kExitRunStopped);
  ASSERT_EQ(ErrorLogs().size(), 1u);
  EXPECT_THAT(ReadWholeFile(ErrorLogs()[0]), HasSubstr("\r\nError: Operation is not allowed"));
  // The report says what stopped the run, and the error counts.
  EXPECT_THAT(ReadWholeFile(ReportPathsFor(ErrorLogs()[0]).html),
              HasSubstr("<strong>Stopped by an error: Operation is not allowed when the connection is "
                        "closed. The Oracle connection is not open: Process on the Connect page opens "
                        "it.</strong>, 1 error, exit status 2."));
}

// After the error that stopped an unattended run, the command that finishes it follows on standard
// error and in the run log, only where a progress file holds the run for a resume.
TEST(RunEndingHintTest, ErrorThatStopsAnUnattendedRunNamesTheResumeOnlyWhereOneCanFinishIt) {
  const struct {
    const char* name;
    bool resume;
    std::function<void(const std::string& progress)> arrange;
    const char* error;  // the start of the error's text
    bool hint;
  } cases[] = {
      // Nothing of the run is recorded before the error: nothing to finish.
      {"progress kept, nothing in it", false, [](const std::string&) {},
       "Operation is not allowed when the connection is closed", false},
      {"no progress file", true, [](const std::string&) {}, "Cannot resume: there is no progress file",
       false},
      {"another run's progress file", true,
       [](const std::string& progress) {
         ResumePolicy other;
         other.Start(progress, "20240605070809", {{"the SQL Server server", "elsewhere"}});
       },
       "Cannot resume: the SQL Server server changed", false},
      {"progress file not writable", false,
       [](const std::string& progress) { std::filesystem::create_directory(progress); }, "Cannot create file",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestContext t;
    Wizard w{t.ctx};
    std::ostringstream console;
    const std::string ini = t.PathOf("MgrKestrel.ini");
    std::string settings = kEveryBoxCleared;
    settings.replace(settings.find("MigrateProgramSupportObjects=0"), 30, "MigrateProgramSupportObjects=1");
    WriteFileAtomically(ini, settings);
    for (const char* script : kSupportObjectScripts) t.WriteFile(script, "create sequence s;\r\n");
    c.arrange(ProgressFilePath(ini));
    t.ui.headless = true;
    std::vector<std::string> args = {"/A"};
    if (c.resume) args.push_back("/RESUME");
    w.FormCreate(args, t.PathOf("MgrKestrel"), console);
    ::testing::internal::CaptureStderr();
    w.FormPaint();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(t.ui.closed);
    const std::string hint = "To finish this run after mending the cause: MgrKestrel /A /RESUME /INI=" + ini;
    const std::string error = std::string("Error: ") + c.error;
    EXPECT_THAT(err, StartsWith(error));
    const std::vector<std::string> lines = t.LogLines();
    ASSERT_GE(lines.size(), 2u);
    if (c.hint) {
      EXPECT_THAT(err, EndsWith("\n" + hint + "\n"));
      EXPECT_THAT(lines[lines.size() - 2], StartsWith(error));
      EXPECT_EQ(lines.back(), hint);
    } else {
      EXPECT_THAT(err, Not(HasSubstr("To finish this run")));
      EXPECT_THAT(lines.back(), StartsWith(error));
    }
    ASSERT_TRUE(w.FormClose());
    EXPECT_EQ(w.ExitStatus(), kExitRunStopped);
  }
}

TEST_F(RunEndingTest, WithADisplayTheErrorStaysForThePersonAndTheStatusIsTwoAtTheClose) {
  SettingsWith("MigrateProgramSupportObjects");
  SupportScripts();
  w.FormCreate({"/A"}, Exe(), console);
  EXPECT_FALSE(w.NobodyWatches());
  EXPECT_THROW(w.FormPaint(), std::runtime_error);  // the window shows it in its box
  EXPECT_FALSE(t.ui.closed);
  ASSERT_TRUE(w.FormClose());
  EXPECT_EQ(w.ExitStatus(), kExitRunStopped);
}

TEST_F(RunEndingTest, CloseThatCannotWriteTheSettingsWhereNobodyWatchesStillEndsWithThree) {
  // A name so long that the temporary file beside it cannot be named: read, but never written.
  const std::string ini = t.PathOf(std::string(250, 'k') + ".ini");
  std::ofstream(ini) << kEveryBoxCleared;
  t.ui.headless = true;
  w.FormCreate({"/A", "/INI=" + ini}, Exe(), console);
  w.FormPaint();
  ASSERT_TRUE(t.ui.closed);
  EXPECT_TRUE(w.FormClose());  // not abandoned: nobody would close it again
  EXPECT_EQ(w.ExitStatus(), kExitRecordNotWritten);
  ASSERT_EQ(ErrorLogs().size(), 1u);
  // The report is written after the settings: it tells the status the program ends with.
  EXPECT_THAT(ReadWholeFile(ReportPathsFor(ErrorLogs()[0]).html), HasSubstr("exit status 3."));
}

TEST_F(RunEndingTest, StopSignalEndsTheRunAtTheNextRowBoundaryKeepingWhatWasPosted) {
  t.OpenOracle();
  t.OpenSqlServer();
  FakeTable rows{{"anNo"}, {}};
  for (int i = 1; i <= 40; ++i) rows.rows.push_back({i});
  for (const char* table : {"tA", "tB"}) {
    t.sqlServer.CreateTable(table, rows);
    t.oracle.Sql(std::string("create table ") + table + " (anNo integer)");
  }
  t.WriteSnapshot("MigrateTables.vtd", {{"TableName"}, {{"tA"}, {"tB"}}});
  SettingsWith("MigrateTablesCopyRows");
  w.FormCreate({}, Exe(), console);
  t.ctx.form.cbMigrateTablesCreateIndexes.SetChecked(true);
  t.ctx.form.pc.SetActivePage(Page::tsMigrate);
  // The signal arrives while the second table is copied (at its first progress point, after 5
  // rows), the first one recorded as copied whole.
  t.ui.onPump = [&] {
    if (t.ctx.resume.Resumable()) t.ctx.stop.Request(SIGTERM);
  };
  w.bProcessClick();

  EXPECT_TRUE(t.ui.closed);
  EXPECT_FALSE(w.Busy());
  EXPECT_FALSE(t.ctx.orasORA.InTransaction());  // committed
  EXPECT_EQ(t.oracle.Rows("select count(*) from tA"), (std::vector<Row>{{int64_t{40}}}));
  EXPECT_EQ(t.oracle.Rows("select count(*) from tB"), (std::vector<Row>{{int64_t{5}}}));
  // The next step follows: the command that finishes the run.
  const std::vector<std::string> lines = t.LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Stopped by signal SIGTERM");
  EXPECT_EQ(lines.back(), "Stopped by SIGTERM. To finish this run: MgrKestrel /A /RESUME /INI=" + Ini());
  EXPECT_FALSE(t.ctx.form.cbMigrateTablesCopyRowsDone.Checked());
  EXPECT_FALSE(t.oracle.Received("CREATE"));  // Create Indexes never ran
  ASSERT_TRUE(w.FormClose());
  EXPECT_EQ(w.ExitStatus(), kExitTerminated);
  ASSERT_EQ(ErrorLogs().size(), 1u);
  EXPECT_THAT(ReadWholeFile(ErrorLogs()[0]), HasSubstr("\r\nStopped by signal SIGTERM\r\n"));
  EXPECT_THAT(Journals(), IsEmpty());
  EXPECT_THAT(ReadWholeFile(ReportPathsFor(ErrorLogs()[0]).html),
              HasSubstr("<strong>Stopped by signal SIGTERM</strong>, 0 errors, exit status 143."));
}

TEST_F(RunEndingTest, JournalHoldsEveryLineAsItIsLoggedAndGoesWithTheErrorLog) {
  SettingsWith("");
  w.FormCreate({}, Exe(), console);
  t.ctx.form.pc.SetActivePage(Page::tsFinish);
  w.bProcessClick();
  t.ctx.FLog.LogLine("one more");
  ASSERT_EQ(Journals(), std::vector<std::string>{
                            t.PathOf("MgrKestrelError_" + std::string(kTestFileTimestamp) + ".partial.log")});
  EXPECT_EQ(ReadWholeFile(Journals()[0]),
            "=====================\r\nKestrel Process Start at: " + std::string(kTestTimestamp) +
                "\r\n=====================\r\nPassword derivation: the built-in values\r\none more\r\n");
  ASSERT_TRUE(w.FormClose());
  EXPECT_THAT(Journals(), IsEmpty());
  EXPECT_EQ(ErrorLogs().size(), 1u);
}

TEST_F(RunEndingTest, SignalThreadFinishesTheRunWhenTheWindowThreadDoesNotComeBack) {
  SettingsWith("");
  t.ctx.account.StartRun();  // a table copied before the run's thread got stuck
  t.ctx.account.BeginTable("tDone").rowsRead = 5;
  t.ctx.account.EndTable();
  w.FormCreate({"/A"}, Exe(), console);
  t.ctx.FLog.StartBanner();  // a run under way, its thread blocked in a server call
  EXPECT_EQ(w.AwaitStop(SIGINT, std::chrono::milliseconds(20)), kExitInterrupted);
  ASSERT_EQ(ErrorLogs().size(), 1u);
  EXPECT_EQ(
      ReadWholeFile(ErrorLogs()[0]),
      "=====================\r\nKestrel Process Start at: 05.06.2024 07:08:09\r\n=====================\r\n"
      "Stopped by signal SIGINT\r\n=====================\r\nKestrel Finish at: 05.06.2024 07:08:09\r\n"
      "=====================\r\n");
  EXPECT_THAT(Journals(), IsEmpty());
  EXPECT_THAT(ReadWholeFile(Ini()), HasSubstr("FinishTessaronExe=0"));
  EXPECT_THAT(ReadWholeFile(Ini()), HasSubstr("ORAPassword="));  // all 29 keys, as last taken
  // The report too, from the account as last taken.
  const ReportFiles report = ReportPathsFor(ErrorLogs()[0]);
  EXPECT_THAT(ReadWholeFile(report.csv), HasSubstr("\r\ntDone,"));
  EXPECT_THAT(ReadWholeFile(report.html), HasSubstr("tDone"));
  // A finish and a duration of its own, and the stop as the verdict.
  EXPECT_THAT(ReadWholeFile(report.html), HasSubstr("<dt>Finished</dt><dd>05.06.2024 07:08:09</dd>"));
  EXPECT_THAT(ReadWholeFile(report.html), HasSubstr("<dt>Duration</dt>"));
  EXPECT_THAT(ReadWholeFile(report.html), HasSubstr("<strong>Stopped by signal SIGINT</strong>"));
}

TEST_F(RunEndingTest, SignalThreadReportShowsEveryTableAsItBeganOrEnded) {
  // tA pumps; tB and tC are too small to; the run's thread then blocks in tD's delete.
  t.OpenOracle();
  t.OpenSqlServer();
  FakeTable big{{"anNo"}, {}};
  for (int i = 1; i <= 40; ++i) big.rows.push_back({i});
  t.sqlServer.CreateTable("tA", big);
  t.sqlServer.CreateTable("tB", {{"anNo"}, {{1}, {2}, {3}}});
  t.sqlServer.CreateTable("tC", {{"anNo"}, {{1}, {2}}});
  t.sqlServer.CreateTable("tD", big);
  t.oracle.Sql(
      "create table tA (anNo integer); create table tB (anNo integer); "
      "create table tC (anNo integer); create table tD (anNo integer)");
  t.WriteTablesSnapshot({"tA", "tB", "tC", "tD"});
  SettingsWith("MigrateTablesCopyRows");
  w.FormCreate({}, Exe(), console);
  t.ctx.form.pc.SetActivePage(Page::tsMigrate);
  std::optional<int> status;
  t.oracle.OnStatement("delete from tD", [&](const std::string&) {
    status = w.AwaitStop(SIGTERM, std::chrono::milliseconds(20));  // the window's thread never comes
  });
  w.bProcessClick();
  EXPECT_EQ(status, kExitTerminated);

  ASSERT_EQ(ErrorLogs().size(), 1u);
  const std::string csv = ReadWholeFile(ReportPathsFor(ErrorLogs()[0]).csv);
  EXPECT_THAT(csv, HasSubstr("\r\ntA,ok,verified,40,40,0,40,"));
  EXPECT_THAT(csv, HasSubstr("\r\ntB,ok,verified,3,3,0,3,"));
  EXPECT_THAT(csv, HasSubstr("\r\ntC,ok,verified,2,2,0,2,"));
  EXPECT_THAT(csv, HasSubstr("\r\ntD,stopped,not verified,0,0,0,,"));
  EXPECT_THAT(csv, HasSubstr("Stopped by signal SIGTERM"));
}

TEST_F(RunEndingTest, CloseWhoseLogOffHangsHasWrittenTheSettingsAlready) {
  SettingsWith("");
  w.FormCreate({}, Exe(), console);
  t.OpenOracle();
  t.ctx.form.eORASID.SetText("HANGING");
  t.ctx.FLog.LogLine("something");
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  t.oracle.OnDisconnect = [released] { released.wait(); };
  std::thread window([&] { w.FormClose(); });
  // The signal comes while the window's thread hangs in the log-off.
  EXPECT_EQ(w.AwaitStop(SIGTERM, std::chrono::milliseconds(200)), kExitTerminated);
  const std::string settings = ReadWholeFile(Ini());
  release.set_value();
  window.join();
  EXPECT_THAT(settings, HasSubstr("ORASID=HANGING"));
  EXPECT_EQ(ErrorLogs().size(), 1u);
}

TEST_F(RunEndingTest, AfterTheErrorLogFileNoJournalComesBack) {
  t.OpenOracle();
  t.OpenSqlServer();
  FakeTable rows{{"anNo"}, {}};
  for (int i = 1; i <= 40; ++i) rows.rows.push_back({i});
  t.sqlServer.CreateTable("tA", rows);
  t.oracle.Sql("create table tA (anNo integer)");
  t.WriteTablesSnapshot({"tA"});
  SettingsWith("MigrateTablesCopyRows");
  w.FormCreate({}, Exe(), console);
  t.ctx.form.pc.SetActivePage(Page::tsMigrate);
  t.ui.onPump = [&] { t.ctx.stop.Request(SIGTERM); };
  w.bProcessClick();
  ASSERT_TRUE(t.ui.closed);
  ASSERT_TRUE(w.FormClose());
  // The window's queued call of the signal arrives after the close, and a line comes late.
  w.StopBySignal();
  t.ctx.FLog.LogLine("late");
  EXPECT_THAT(Journals(), IsEmpty());
  ASSERT_EQ(ErrorLogs().size(), 1u);
  const std::string log = ReadWholeFile(ErrorLogs()[0]);
  EXPECT_EQ(log.find("Stopped by signal SIGTERM"), log.rfind("Stopped by signal SIGTERM"));
}

TEST_F(RunEndingTest, SignalWhileTheWindowIsIdleClosesItOnItsOwnThread) {
  SettingsWith("");
  w.FormCreate({}, Exe(), console);
  t.ctx.form.pc.SetActivePage(Page::tsFinish);
  w.bProcessClick();
  auto waiting =
      std::async(std::launch::async, [&] { return w.AwaitStop(SIGTERM, std::chrono::seconds(20)); });
  while (!t.ctx.stop.Requested()) std::this_thread::yield();
  w.StopBySignal();  // the window's queued call
  ASSERT_TRUE(t.ui.closed);
  ASSERT_TRUE(w.FormClose());
  EXPECT_EQ(waiting.get(), std::nullopt);  // the window's thread ends the program
  EXPECT_EQ(w.ExitStatus(), kExitTerminated);
  ASSERT_EQ(ErrorLogs().size(), 1u);
  EXPECT_THAT(ReadWholeFile(ErrorLogs()[0]), HasSubstr("\r\nStopped by signal SIGTERM\r\n"));
}

TEST_F(RunEndingTest, SchemaThatCannotBeReplayedAtTheLogOnIsDroppedAndNoted) {
  // Process on Migrate before Connect: the schema waits for the next log-on, and does not exist.
  t.ctx.SetDrivers({&t.oracle, &t.sqlServer, &t.catalogue});
  SettingsWith("ConnectORA");
  w.FormCreate({}, Exe(), console);
  t.ctx.form.pc.SetActivePage(Page::tsMigrate);
  w.bProcessClick();
  t.oracle.FailWhen("CURRENT_SCHEMA = Mirotek55", "ORA-01435: user does not exist", 1435);
  t.ctx.form.pc.SetActivePage(Page::tsConnect);
  w.bProcessClick();
  EXPECT_TRUE(t.ctx.orasORA.Connected());
  EXPECT_EQ(t.ctx.orasORA.Schema(), "");
  EXPECT_THAT(t.LogLines(),
              Contains("Current schema Mirotek55 not set at log-on: ORA-01435: user does not exist"));
  // The next Connect no longer replays it.
  w.bProcessClick();
  EXPECT_TRUE(t.ctx.orasORA.Connected());
  EXPECT_EQ(t.oracle.StatementsContaining("CURRENT_SCHEMA").size(), 1u);
}

}  // namespace
}  // namespace kestrel
