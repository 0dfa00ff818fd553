#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "shell/IniFile.h"
#include "support/TestContext.h"
#include "wizard/Wizard.h"

namespace kestrel {
namespace {

const char* const kEveryBoxCleared =
    "[Connect]\nConnectSQL=0\nConnectORA=0\n[Create]\nCreateORAUser=0\nCreateORAUserAll=0\n"
    "CreateORADatabase=0\n[Migrate]\nMigrateTablesCreateTables=0\nMigrateTablesCopyRows=0\n"
    "MigrateTablesCreateIndexes=0\nMigrateTablesCreateRIs=0\nMigrateProgramSupportObjects=0\n"
    "MigrateProgramSQLObjects=0\nMigrateProgramSQLis=0\nMigrateValidation=0\nMigrateTessaronIni=0\n"
    "[Finish]\nFinishTessaronExe=0\n";

class WizardTest : public testing::Test {
 protected:
  std::string Exe() const { return t.PathOf("MgrKestrel"); }
  std::string Ini() const { return t.PathOf("MgrKestrel.ini"); }
  // Files whose name starts with `prefix` and ends with `suffix`, beside the executable.
  std::vector<std::string> FilesLike(const std::string& prefix, const std::string& suffix) const {
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(t.ExeDir())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(prefix) && name.ends_with(suffix)) files.push_back(e.path().string());
    }
    return files;
  }
  // The error-log files; the run's journal (".partial.log") is not one.
  std::vector<std::string> ErrorLogFiles() const {
    std::vector<std::string> files;
    for (const std::string& f : FilesLike("MgrKestrelError_", ".log"))
      if (!f.ends_with(".partial.log")) files.push_back(f);
    return files;
  }
  std::vector<std::string> Journals() const { return FilesLike("MgrKestrelError_", ".partial.log"); }
  // The tablespace list's dictionary views, as the fake Oracle answers them.
  void TablespaceViews() {
    t.oracle.Sql(
        "create table dba_data_files (file_id integer, tablespace_name varchar(30), status varchar(9))");
    t.oracle.Sql("create table dba_free_space (file_id integer, bytes integer)");
    t.oracle.Sql(
        "insert into dba_data_files values (1,'USERS','AVAILABLE'),(2,'BIG','AVAILABLE'),"
        "(3,'SYSTEM','AVAILABLE'),(4,'GONE','OFFLINE')");
    t.oracle.Sql("insert into dba_free_space values (1,1048576),(2,1294991360),(3,5000000),(4,5000000)");
  }

  // The Migrate page with Create Tables (its snapshot empty: the step ends, recorded) and the
  // validation, which finds no Oracle session: the run stops with work recorded.
  void RecordAStepThenStopAtValidation() {
    t.WriteStructuresSnapshot({});
    t.ctx.form.pc.SetActivePage(Page::tsMigrate);
    t.ctx.form.cbMigrateTablesCreateTables.SetChecked(true);
    t.ctx.form.cbMigrateValidation.SetChecked(true);
  }

  TestContext t;
  Wizard w{t.ctx};
};

TEST_F(WizardTest, FormCreateLoadsTheDefaultSettingsFileBesideTheExecutable) {
  WriteFileAtomically(Ini(),
                      "[Connect]\nSQLServer=src\nConnectORA=0\n[Oracle]\nClientLibrary=/o/libclntsh.so\n");
  w.FormCreate({}, Exe());
  EXPECT_EQ(w.FIniFileName, Ini());
  EXPECT_TRUE(w.FFirstPaint);
  EXPECT_FALSE(w.FAutoRun);
  EXPECT_EQ(t.ctx.form.eSQLServer.Text(), "src");
  EXPECT_FALSE(t.ctx.form.cbConnectORA.Checked());
  EXPECT_EQ(t.ctx.form.eORAHost.Text(), kTestHostName);  // missing key: the design-time value
  EXPECT_EQ(t.ctx.config.oracleClientLibrary, "/o/libclntsh.so");

  ASSERT_TRUE(w.FormClose());
  const std::string saved = ReadWholeFile(Ini());
  EXPECT_NE(saved.find("[Oracle]\nClientLibrary=/o/libclntsh.so\n"),
            std::string::npos);  // kept, not rewritten
  EXPECT_NE(saved.find("ConnectORA=0\n"), std::string::npos);
  EXPECT_TRUE(ErrorLogFiles().empty());  // nothing was logged: no error-log file
}

TEST_F(WizardTest, WindowStartsOnTheDefaultsWithoutAFileAndSaysSoWhenOneCannotBeRead) {
  w.FormCreate({}, Exe());  // a first start: no file, no word about it
  EXPECT_TRUE(t.ui.errorBoxes.empty());
  EXPECT_EQ(t.ctx.form.eSQLDatabase.Text(), "Mirotek55");
  EXPECT_TRUE(t.ctx.form.cbConnectSQL.Checked());

  std::filesystem::create_directory(Ini());
  w.FormCreate({}, Exe());
  EXPECT_EQ(t.ui.errorBoxes, std::vector<std::string>{"Settings file " + Ini() + ": Is a directory"});
  EXPECT_EQ(t.ctx.form.eSQLDatabase.Text(), "Mirotek55");
}

TEST_F(WizardTest, UnattendedRunWithAValueItCannotReadDoesNothingAndLeavesTheFileAlone) {
  std::string ini = kEveryBoxCleared;
  ini.replace(ini.find("ConnectSQL=0"), 12, "ConnectSQL=yes");
  WriteFileAtomically(Ini(), ini);
  t.ui.headless = true;
  w.FormCreate({"/A"}, Exe());
  ::testing::internal::CaptureStderr();
  w.FormPaint();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "Error: Settings file " + Ini() +
                ", section [Connect]: ConnectSQL=yes is not an integer (1 runs the step, 0 leaves it out)\n");
  EXPECT_TRUE(t.ui.closed);
  EXPECT_TRUE(t.sqlServer.Statements().empty());  // no connection was tried
  ASSERT_TRUE(w.FormClose());
  EXPECT_EQ(w.ExitStatus(), kExitRunStopped);
  EXPECT_EQ(ReadWholeFile(Ini()), ini);
  ASSERT_EQ(ErrorLogFiles().size(), 1u);
}

TEST_F(WizardTest, CommandLineSelectsTheSettingsFileAndTheFirstPaintActions) {
  const std::string other = t.PathOf("other.ini");
  WriteFileAtomically(other, "[Create]\neORADatabaseName=Schema1\n");
  w.FormCreate({"/a", "/INI=" + other}, Exe());
  EXPECT_TRUE(w.FAutoRun);
  EXPECT_FALSE(w.FMakeSnapshots);
  EXPECT_EQ(w.FIniFileName, other);
  EXPECT_EQ(t.ctx.form.eORADatabaseName.Text(), "Schema1");
}

TEST_F(WizardTest, UnattendedRunWithEveryStepUncheckedClosesAndSavesEverything) {
  WriteFileAtomically(Ini(), kEveryBoxCleared);
  w.FormCreate({"/A"}, Exe());
  std::vector<Page> shown;
  auto change = t.ctx.form.pc.OnChange;
  t.ctx.form.pc.OnChange = [&](Page p) {
    shown.push_back(p);
    change(p);
  };
  w.FormPaint();
  EXPECT_FALSE(w.FFirstPaint);
  EXPECT_EQ(shown, (std::vector<Page>{Page::tsCreate, Page::tsMigrate, Page::tsFinish}));
  EXPECT_TRUE(t.ui.closed);
  // The start banner and the derivation in effect only.
  EXPECT_EQ(
      t.ctx.FLog.Lines(),
      (std::vector<std::string>{kSeparatorLine, "Kestrel Process Start at: " + std::string(kTestTimestamp),
                                kSeparatorLine, "Password derivation: the built-in values"}));

  ASSERT_TRUE(w.FormClose());
  const auto logs = ErrorLogFiles();
  ASSERT_EQ(logs.size(), 1u);
  const std::string log = ReadWholeFile(logs[0]);
  EXPECT_NE(log.find("Kestrel Process Start at: "), std::string::npos);
  EXPECT_NE(log.find("Kestrel Finish at: "), std::string::npos);
  size_t keys = 0;
  for (const std::string& line : SplitLines(ReadWholeFile(Ini())))
    if (line.find('=') != std::string::npos) ++keys;
  EXPECT_EQ(keys, 29u);

  w.FormPaint();  // acts once
  EXPECT_EQ(t.ctx.FLog.Lines().size(), 7u);
}

TEST_F(WizardTest, ErrorInTheFirstPaintStopsTheRunAndKeepsTheWindowOpen) {
  WriteFileAtomically(Ini(), kEveryBoxCleared);
  w.FormCreate({"/A", "/VTD"}, Exe());
  // The catalogue holds none of its tables: the export fails before the unattended run.
  EXPECT_ANY_THROW(w.FormPaint());
  EXPECT_FALSE(w.FFirstPaint);
  EXPECT_FALSE(w.Busy());
  EXPECT_FALSE(t.ui.closed);
  EXPECT_EQ(t.ctx.form.pc.ActivePage(), Page::tsConnect);
  EXPECT_TRUE(t.catalogue.Received("T55SifTable"));
  EXPECT_NO_THROW(w.FormPaint());  // later paints do not restart it
}

TEST_F(WizardTest, NothingStartsWhileARunIsUnderWay) {
  WriteFileAtomically(Ini(), kEveryBoxCleared);
  w.FormCreate({"/A"}, Exe());
  int nested = 0;
  auto change = t.ctx.form.pc.OnChange;
  t.ctx.form.pc.OnChange = [&](Page p) {
    change(p);
    if (p != Page::tsCreate) return;
    ++nested;
    EXPECT_TRUE(w.Busy());
    const size_t lines = t.ctx.FLog.Lines().size();
    w.bProcessClick();
    w.bNavigoButtonClick(true);
    w.lMirotekClick();
    EXPECT_FALSE(w.FormClose());
    EXPECT_EQ(t.ctx.FLog.Lines().size(), lines);
    EXPECT_EQ(t.ctx.form.pc.ActivePage(), Page::tsCreate);
  };
  w.FormPaint();
  EXPECT_EQ(nested, 1);
  EXPECT_FALSE(w.Busy());
  EXPECT_TRUE(ErrorLogFiles().empty());  // the refused close wrote nothing
}

TEST_F(WizardTest, ProcessAddsTheStartBannerOnlyToAnEmptyLog) {
  t.ctx.form.pc.SetActivePage(Page::tsFinish);
  t.ctx.form.cbFinishTessaronExe.SetChecked(false);
  w.bProcessClick();
  w.bProcessClick();
  EXPECT_EQ(t.ctx.FLog.Lines().size(), 3u);
  EXPECT_FALSE(t.ctx.form.cbFinishTessaronExeDone.Checked());
  EXPECT_TRUE(t.ui.shellOpens.empty());
}

// The Done boxes tick at a step's end whatever it met: the window tells what each Process added to
// the run log, the error its box shows included.
TEST_F(WizardTest, EachProcessTellsTheErrorsItAddedToTheRunLog) {
  t.ctx.form.pc.SetActivePage(Page::tsFinish);
  t.ctx.form.cbFinishTessaronExe.SetChecked(false);
  w.bProcessClick();
  EXPECT_EQ(w.ProcessFailuresText(), "Process: no errors in the run log (the error log is written at close)");

  t.ctx.form.pc.SetActivePage(Page::tsMigrate);
  for (CheckBox* box : {&t.ctx.form.cbMigrateTablesCreateTables, &t.ctx.form.cbMigrateTablesCopyRows,
                        &t.ctx.form.cbMigrateTablesCreateIndexes, &t.ctx.form.cbMigrateTablesCreateRIs,
                        &t.ctx.form.cbMigrateProgramSupportObjects, &t.ctx.form.cbMigrateProgramSQLObjects,
                        &t.ctx.form.cbMigrateProgramSQLis, &t.ctx.form.cbMigrateTessaronIni})
    box->SetChecked(false);
  try {
    w.bProcessClick();  // the Migrate page without the Oracle session
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    w.ErrorShown(e.what());
  }
  EXPECT_EQ(w.ProcessFailures(), 1);
  EXPECT_EQ(w.ProcessFailuresText(), "Process: 1 error in the run log (the error log is written at close)");
}

// A Process that an error stops while the progress file holds an unfinished run: the line at the
// page's foot and the text the window shows as it closes name the command that finishes the run,
// in the words the console uses for an error stop.
TEST_F(WizardTest, AProcessStoppedByAnErrorNamesTheCommandThatFinishesTheRun) {
  WriteFileAtomically(Ini(), kEveryBoxCleared);
  w.FormCreate({}, Exe());
  RecordAStepThenStopAtValidation();
  try {
    w.bProcessClick();  // the validation without the Oracle session
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    w.ErrorShown(e.what());
  }
  const std::string finish =
      "To finish this run after mending the cause: MgrKestrel /A /RESUME /INI=" + Ini();
  EXPECT_EQ(w.ProcessFailuresText(),
            "Process: 1 error in the run log (the error log is written at close). " + finish);
  EXPECT_TRUE(std::filesystem::exists(t.PathOf("MgrKestrel.progress")));
  ASSERT_TRUE(w.FormClose());
  EXPECT_NE(w.ClosingText().find("\n" + finish + "\n"), std::string::npos) << w.ClosingText();
}

// A signal that stops an unfinished run: the text the window shows as it closes says so and names
// the command that finishes the run.
TEST_F(WizardTest, ARunStoppedByASignalNamesTheCommandThatFinishesItAtClose) {
  WriteFileAtomically(Ini(), kEveryBoxCleared);
  w.FormCreate({}, Exe());
  RecordAStepThenStopAtValidation();
  EXPECT_ANY_THROW(w.bProcessClick());
  t.ctx.stop.Request(SIGINT);
  ASSERT_TRUE(w.FormClose());
  EXPECT_NE(w.ClosingText().find(
                "\nStopped by SIGINT. To finish this run: MgrKestrel /A /RESUME /INI=" + Ini() + "\n"),
            std::string::npos)
      << w.ClosingText();
}

TEST_F(WizardTest, BackAndNextWrapAroundAndSkipHiddenTabs) {
  struct Case {
    Page from;
    bool next;
    int hidden;  // -1: none
    Page to;
  };
  const Case cases[] = {
      {Page::tsFinish, true, -1, Page::tsConnect}, {Page::tsConnect, false, -1, Page::tsFinish},
      {Page::tsConnect, true, -1, Page::tsCreate}, {Page::tsMigrate, false, -1, Page::tsCreate},
      {Page::tsConnect, true, 1, Page::tsMigrate}, {Page::tsConnect, false, 3, Page::tsMigrate},
  };
  for (const Case& c : cases) {
    PageControl& pc = t.ctx.form.pc;
    for (bool& v : pc.TabVisible) v = true;
    if (c.hidden >= 0) pc.TabVisible[c.hidden] = false;
    pc.SetActivePage(c.from);
    t.ctx.sb.Visible = true;
    w.bNavigoButtonClick(c.next);
    EXPECT_EQ(pc.ActivePage(), c.to) << static_cast<int>(c.from) << (c.next ? " next" : " back");
    EXPECT_FALSE(t.ctx.sb.Visible);
  }
}

TEST_F(WizardTest, TablespaceListFollowsTheCreatePage) {
  TablespaceViews();
  OraQuery& list = t.ctx.orasqTablespace;
  TextField& field = t.ctx.form.eORATablespace;

  t.ctx.form.pc.SetActivePage(Page::tsCreate);  // Oracle not connected: nothing happens
  EXPECT_FALSE(list.Active());
  EXPECT_EQ(field.Text(), "");

  t.ctx.form.pc.SetActivePage(Page::tsConnect);
  t.OpenOracle();
  t.ctx.form.pc.SetActivePage(Page::tsCreate);
  ASSERT_TRUE(list.Active());
  EXPECT_EQ(field.Text(), "USERS");
  std::vector<std::pair<std::string, std::string>> rows;
  for (list.First(); !list.Eof(); list.Next())
    rows.emplace_back(list.FieldByName("Tablespace").DisplayText(), list.FieldByName("FreeMB").DisplayText());
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"BIG", "1,235.00"}, {"USERS", "1.00"}}));

  field.SetText("");
  t.ctx.form.pc.SetActivePage(Page::tsConnect);
  t.ctx.form.pc.SetActivePage(Page::tsCreate);  // a later visit refreshes and leaves the field alone
  EXPECT_TRUE(list.Active());
  EXPECT_EQ(field.Text(), "");
}

TEST_F(WizardTest, OpenBoxesFollowTheConnections) {
  t.OpenOracle();
  t.OpenSqlServer();
  EXPECT_TRUE(t.ctx.form.cbORAOpen.Checked());
  EXPECT_TRUE(t.ctx.form.cbSQLOpen.Checked());
  t.ctx.mscSQL.Close();
  t.ctx.orasORA.Close();
  EXPECT_FALSE(t.ctx.form.cbORAOpen.Checked());
  EXPECT_FALSE(t.ctx.form.cbSQLOpen.Checked());
}

TEST_F(WizardTest, CloseThatCannotWriteTheSettingsIsAbandonedAndRetriedWithoutANewRecord) {
  const std::string bad = t.PathOf("MgrKestrel.ini") + "/below.ini";
  WriteFileAtomically(Ini(), "");
  w.FormCreate({"/INI=" + bad}, Exe());
  t.OpenOracle();
  t.ctx.FLog.LogLine("something");
  try {
    w.FormClose();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + bad + ": Not a directory");
  }
  EXPECT_TRUE(t.ctx.orasORA.Connected());  // the settings go before the connections
  EXPECT_EQ(ErrorLogFiles().size(), 1u);   // the error-log file is written
  EXPECT_ANY_THROW(w.FormClose());
  // The retried close finds the run log as it was written: no second finish banner or file.
  EXPECT_EQ(t.ctx.FLog.Lines().size(), 4u);
  ASSERT_EQ(ErrorLogFiles().size(), 1u);
  // Once the settings can be written the close ends, with the one record.
  std::filesystem::remove(Ini());
  std::filesystem::create_directory(Ini());
  EXPECT_TRUE(w.FormClose());
  EXPECT_FALSE(t.ctx.orasORA.Connected());
  EXPECT_EQ(t.ctx.FLog.Lines().size(), 4u);
  ASSERT_EQ(ErrorLogFiles().size(), 1u);
}

}  // namespace
}  // namespace kestrel
