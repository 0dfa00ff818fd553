// The wizard window, headless (QT_QPA_PLATFORM=offscreen).

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "base/FileIO.h"
#include "programmability/OraObjects.h"
#include "programmability/SupportObjects.h"
#include "support/FakeServer.h"
#include "support/TestContext.h"
#include "window/TfMain.h"

using kestrel::Page;
using kestrel::TfMain;

namespace {

const char* const kEveryBoxCleared =
    "[Connect]\nConnectSQL=0\nConnectORA=0\n[Create]\nCreateORAUser=0\nCreateORAUserAll=0\n"
    "CreateORADatabase=0\n[Migrate]\nMigrateTablesCreateTables=0\nMigrateTablesCopyRows=0\n"
    "MigrateTablesCreateIndexes=0\nMigrateTablesCreateRIs=0\nMigrateProgramSupportObjects=0\n"
    "MigrateProgramSQLObjects=0\nMigrateProgramSQLis=0\nMigrateValidation=0\nMigrateTessaronIni=0\n"
    "[Finish]\nFinishTessaronExe=0\n";

// Runs `check` on the next modal dialog that appears, then closes it. The watch ends with the
// returned timer, so a test that expects no dialog leaves none behind for a later test, whose
// stack its check would write to.
[[nodiscard]] std::unique_ptr<QTimer> OnNextModal(std::function<void(QWidget*)> check) {
  auto timer = std::make_unique<QTimer>();
  QObject::connect(timer.get(), &QTimer::timeout, [t = timer.get(), check] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      t->stop();
      check(modal);
      static_cast<QDialog*>(modal)->reject();
    }
  });
  timer->start(20);
  return timer;
}

// The settings with every box cleared but the ones named.
std::string SettingsWith(std::initializer_list<const char*> keys) {
  std::string ini = kEveryBoxCleared;
  for (const std::string key : keys) ini.replace(ini.find(key + "=0"), key.size() + 2, key + "=1");
  return ini;
}

// A click that waits in the window's queue, as one made while the run held the thread.
void QueueClick(QWidget* button) {
  const QPointF at(5, 5);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(
        button,
        new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

// An Oracle whose log-on answers only when released (or after a few seconds), refusing then.
class HangingOracle : public kestrel::Driver {
 public:
  std::unique_ptr<kestrel::Connection> Connect(const kestrel::ConnectParams&) override {
    std::unique_lock lock(mutex_);
    released_.wait_for(lock, std::chrono::seconds(5), [this] { return released; });
    throw kestrel::DatabaseError("ORA-12170: TNS:Connect timeout occurred", 12170);
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released = true;
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool released = false;
};

// Tables of one column acName varchar2(10): in the snapshots, in the source with their rows, and
// made in Oracle.
void OneColumnTables(kestrel::TestContext& t,
                     const std::vector<std::pair<std::string, std::vector<kestrel::Row>>>& tables) {
  kestrel::FakeTable structures{
      {"TableName", "ZapSt", "FieldName", "ORADataType", "ORASize", "ORADec", "ORADefaultValue"}, {}};
  std::vector<std::string> names;
  for (const auto& [name, rows] : tables) {
    structures.rows.push_back({name, "1", "acName", "varchar2", "10", "", ""});
    names.push_back(name);
    t.sqlServer.CreateTable(name, {{{"acName", kestrel::FieldType::String, 10}}, rows});
    t.oracle.Sql("create table " + name + " (acName varchar(10))");
  }
  t.WriteSnapshot("MigrateTableStructures.vtd", structures);
  t.WriteTablesSnapshot(names);
}

// The settings with `step` alone, copying on one session: the loop between tables is the window's
// own session's (the test doubles keep one transaction for all their connections).
std::string OneSessionSettings(const char* step) {
  std::string settings = SettingsWith({step});
  settings.replace(settings.find("[Migrate]\n"), 10, "[Migrate]\nCopySessions=1\n");
  return settings;
}

// The window on a TestContext's folder and fakes, shown.
struct ShownWindow {
  explicit ShownWindow(kestrel::TestContext& t, const std::string& settings) : w(t.ExeDir(), "HOST") {
    t.WriteFile("MgrKestrel.ini", settings);
    w.FormCreate({}, t.PathOf("MgrKestrel"));
    w.ctx().SetDrivers({&t.oracle, &t.sqlServer, nullptr});
    w.show();
  }
  ~ShownWindow() {
    w.ctx().orasORA.Close();
    w.ctx().mscSQL.Close();
    w.ctx().SetDrivers({});
  }
  TfMain w;
};

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  std::string ExeDir() const { return dir.path().toStdString() + "/"; }
  std::string Exe() const { return ExeDir() + "MgrKestrel"; }
  QString Ini() const { return dir.filePath("MgrKestrel.ini"); }
  QStringList ErrorLogs() const { return QDir(dir.path()).entryList({"MgrKestrelError_*.log"}); }
  void WriteIni(const QByteArray& text) {
    QFile f(Ini());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }

 private slots:
  void init() {
    QDir d(dir.path());
    for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
  }

  void layout() {
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    QCOMPARE(w.size(), QSize(574, 324));
    QCOMPARE(w.windowTitle(), QString::fromUtf8("TESSARON\u2122"
                                                "5.5 SQL To Oracle migrator"));
    QCOMPARE(w.pc->count(), 4);
    QCOMPARE(w.pc->tabText(1), QString("Create ..."));
    QCOMPARE(w.pc->currentWidget(), w.tsConnect);
    QCOMPARE(w.eSQLServer->text(), QString("HOST"));
    QCOMPARE(w.eORAPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(w.eORAPassword->text().size(), 7);
    QCOMPARE(w.eORAPort->width(), 60);
    QCOMPARE(w.beFinishTessaronExe->edit()->text(), QString("C:\\Mirotek\\Tessaron55.ORA.exe"));
    QCOMPARE(w.cbMigrateTablesCreateRIs->text(), QString("Create Foreigen Keys"));
    QCOMPARE(w.bNext->text(), QString("&Next"));
    // Tab order of the navigation bar: Back, Next, Exit, Process.
    QCOMPARE(w.bBack->nextInFocusChain(), w.bNext);
    QCOMPARE(w.bNext->nextInFocusChain(), w.bExit);
    QCOMPARE(w.bExit->nextInFocusChain(), w.bProcess);
  }

  void widgetsAndFormStayInStep() {
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    auto& f = w.ctx().form;
    w.cbMigrateTablesCopyRows->click();
    QVERIFY(!f.cbMigrateTablesCopyRows.Checked());
    w.eSQLDatabase->setText("Other");
    QCOMPARE(f.eSQLDatabase.Text(), std::string("Other"));
    f.eORASID.SetText("ORCL");
    QCOMPARE(w.eORASID->text(), QString("ORCL"));
    f.cbMigrateValidationDone.SetChecked(true);
    QVERIFY(w.cbMigrateValidationDone->isChecked());
    f.eORATablespace.SetText("USERS");
    QCOMPARE(w.eORATablespace->currentText(), QString("USERS"));
    w.eORATablespace->setEditText("DATA");
    QCOMPARE(f.eORATablespace.Text(), std::string("DATA"));
    // Done and Open boxes are read-only.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.cbSQLOpen, Qt::LeftButton);
    QVERIFY(!w.cbSQLOpen->isChecked());
    QVERIFY(!f.cbSQLOpen.Checked());
  }

  void nextAndBackWrapAround() {
    WriteIni(kEveryBoxCleared);
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.pc->setCurrentWidget(w.tsFinish);
    QCOMPARE(w.ctx().form.pc.ActivePage(), Page::tsFinish);
    QTest::mouseClick(w.bNext, Qt::LeftButton);
    QCOMPARE(w.pc->currentWidget(), w.tsConnect);
    QTest::mouseClick(w.bBack, Qt::LeftButton);
    QCOMPARE(w.pc->currentWidget(), w.tsFinish);
    QVERIFY(!w.sb->isVisibleTo(w.tsMigrate));  // Back and Next hide the status bar
    w.close();
  }

  void exitWithEmptyRunLogWritesNoErrorLog() {
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.bExit, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QVERIFY(ErrorLogs().isEmpty());
    QVERIFY(QFile::exists(Ini()));
    QCOMPARE(QFile::permissions(Ini()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
  }

  void unattendedRunClosesByItself() {
    WriteIni(kEveryBoxCleared);
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({"/A"}, Exe());
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 10000);
    const QStringList logs = ErrorLogs();
    QCOMPARE(logs.size(), 1);
    QFile log(dir.filePath(logs[0]));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.startsWith("=====================\r\nKestrel Process Start at: "));
    QVERIFY(text.contains("\r\nKestrel Finish at: "));
    QFile ini(Ini());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QCOMPARE(ini.readAll().count('='), 29);
  }

  void errorLeavingAHandlerIsShownInACriticalBox() {
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const auto modalWatch = OnNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
    });
    // Process on Connect with no driver set: the open fails.
    QTest::mouseClick(w.bProcess, Qt::LeftButton);
    QCOMPARE(title, QString::fromUtf8("TESSARON\u2122 SQL To Oracle migrator"));
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY(!text.isEmpty());
    QVERIFY(w.isVisible());
    w.close();
  }

  void errorBoxOfAnUnattendedRunNobodySeesDoesNotWait() {
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({"/A"}, Exe());
    QVERIFY(w.Headless());
    w.ShowErrorBox("Napaka: x");  // as a failed upgrade-step export of /VTD shows it
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(w.ctx().FLog.Lines().back(), std::string("Error: Napaka: x"));
  }

  void statusBarIsDrawnFromTheModel() {
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    kestrel::StatusBar& sb = w.ctx().sb;
    sb.PanelStep = "Copy Rows";
    sb.PanelCount = "655";
    sb.ObjectVisible = false;
    sb.pb.Reset(0, 10, 3);
    sb.pbDet.Reset(0, 100, 250);  // beyond the maximum: drawn full
    w.Repaint(kestrel::UiPart::StatusBar);
    QCOMPARE(w.sb->PanelStep->text(), QString("Copy Rows"));
    QCOMPARE(w.sb->PanelCount->text(), QString("655"));
    QVERIFY(!w.sb->PanelObject->isVisibleTo(w.sb));
    QCOMPARE(w.sb->pb->value(), 3);
    QCOMPARE(w.sb->pbDet->value(), 100);
    sb.pb.Position = 7;
    w.Repaint(kestrel::UiPart::Pb);
    QCOMPARE(w.sb->pb->value(), 7);
    sb.Visible = false;
    w.PumpMessages();
    QVERIFY(!w.sb->isVisibleTo(w.tsMigrate));
  }

  void tablespaceListFillsTheDropDown() {
    kestrel::FakeOracle oracle;
    oracle.Sql(
        "create table dba_data_files (file_id integer, tablespace_name varchar(30), status varchar(9))");
    oracle.Sql("create table dba_free_space (file_id integer, bytes integer)");
    oracle.Sql("insert into dba_data_files values (1,'USERS','AVAILABLE'),(2,'BIG','AVAILABLE')");
    oracle.Sql("insert into dba_free_space values (1,1048576),(2,1294991360)");
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    w.ctx().SetDrivers({&oracle, nullptr, nullptr});
    w.ctx().orasORA.Open();
    QVERIFY(w.cbORAOpen->isChecked());
    w.pc->setCurrentWidget(w.tsCreate);
    QCOMPARE(w.eORATablespace->currentText(), QString("USERS"));
    QAbstractItemModel* m = w.eORATablespace->model();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QString("Free(MB)"));
    QCOMPARE(m->index(0, 0).data().toString(), QString("BIG"));
    QCOMPARE(m->index(0, 1).data().toString(), QString("1,235.00"));
    QCOMPARE(w.ctx().form.eORATablespace.Text(), std::string("USERS"));
    w.ctx().orasORA.Close();
    w.ctx().SetDrivers({});
  }

  // Each of these steps hides the bar as its last act and repaints nothing after it.
  void statusBarHiddenInTheWindowAtTheEndOfAMigrateStep_data() {
    QTest::addColumn<int>("row");  // of the Programmability group
    QTest::newRow("Supporting Objects") << 0;
    QTest::newRow("ORA Objects") << 1;
    QTest::newRow("ORA InterActives") << 2;
  }

  void statusBarHiddenInTheWindowAtTheEndOfAMigrateStep() {
    QFETCH(int, row);
    QCheckBox* TfMain::*const steps[] = {&TfMain::cbMigrateProgramSupportObjects,
                                         &TfMain::cbMigrateProgramSQLObjects, &TfMain::cbMigrateProgramSQLis};
    QCheckBox* TfMain::*const dones[] = {&TfMain::cbMigrateProgramSupportObjectsDone,
                                         &TfMain::cbMigrateProgramSQLObjectsDone,
                                         &TfMain::cbMigrateProgramSQLiDone};
    QCheckBox* TfMain::*const step = steps[row];
    QCheckBox* TfMain::*const done = dones[row];
    kestrel::TestContext t;  // its folder and its fake Oracle serve the window
    using kestrel::FieldType;
    for (const char* script : kestrel::kSupportObjectScripts) t.WriteFile(script, "create sequence s;\r\n");
    t.WriteFile(kestrel::kLastSupportObjectScript, "create sequence s;\r\n");
    t.oracle.Sql(
        "create table tRX_SQLiStep (acKey varchar(7), anNo integer, acSQLExp text, acSQLExport2 text)");
    t.WriteSnapshot("MigrateSQLs.vtd", {{{"Naziv", FieldType::String, 30}, {"ORAExp", FieldType::Memo}}, {}});
    t.WriteSnapshot("MigrateSQLInterActives.vtd", {{{"Kljuc", FieldType::String, 7},
                                                    {"Poz", FieldType::SmallInt},
                                                    {"acORAExp", FieldType::Memo},
                                                    {"acORAExport2", FieldType::Memo}},
                                                   {}});
    t.WriteFile("MgrKestrel.ini", kEveryBoxCleared);
    TfMain w(t.ExeDir(), "HOST");
    w.FormCreate({}, t.PathOf("MgrKestrel"));
    w.ctx().SetDrivers({&t.oracle, nullptr, nullptr});
    w.ctx().orasORA.Open();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    (w.*step)->setChecked(true);
    w.pc->setCurrentWidget(w.tsMigrate);
    QVERIFY(w.sb->isVisibleTo(w.tsMigrate));
    QTest::mouseClick(w.bProcess, Qt::LeftButton);
    QVERIFY((w.*done)->isChecked());
    QVERIFY(!w.ctx().sb.Visible);
    QVERIFY(!w.sb->isVisibleTo(w.tsMigrate));
    w.ctx().orasORA.Close();
    w.ctx().SetDrivers({});
    w.close();
  }

  // The person presses Process, reads the box, presses Exit: the box's error is in the error-log
  // file, counts in the exit status and is named by the report.
  void closeAfterAnErrorInTheBoxKeepsItInTheLogAndTheReport_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("error");
    const QString hint =
        "Operation is not allowed when the connection is closed. The Oracle connection is "
        "not open: Process on the Connect page opens it.";
    QTest::newRow("Connect, server unreachable")
        << QString::fromStdString(SettingsWith({"ConnectORA"})) << int(Page::tsConnect)
        << "ORA-12170: TNS:Connect timeout occurred";
    QTest::newRow("Create without Oracle")
        << QString::fromStdString(SettingsWith({"CreateORAUser"})) << int(Page::tsCreate) << hint;
    QTest::newRow("Migrate without Oracle")
        << QString::fromStdString(SettingsWith({"MigrateTablesCreateTables"})) << int(Page::tsMigrate)
        << hint;
  }

  void closeAfterAnErrorInTheBoxKeepsItInTheLogAndTheReport() {
    QFETCH(QString, settings);
    QFETCH(int, page);
    QFETCH(QString, error);
    kestrel::TestContext t;
    t.oracle.Unreachable("ORA-12170: TNS:Connect timeout occurred", 12170);
    t.WriteSnapshot("MigrateTableStructures.vtd", {{"TableName", "ZapSt", "FieldName", "ORADataType",
                                                    "ORASize", "ORADec", "ORADefaultValue"},
                                                   {{"tA", "1", "acName", "varchar2", "10", "", ""}}});
    ShownWindow s(t, settings.toStdString());
    TfMain& w = s.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.pc->setCurrentIndex(page);
    QString shown;
    const auto modalWatch =
        OnNextModal([&](QWidget* modal) { shown = qobject_cast<QMessageBox*>(modal)->text(); });
    QTest::mouseClick(w.bProcess, Qt::LeftButton);
    QCOMPARE(shown, error);
    QTest::mouseClick(w.bExit, Qt::LeftButton);
    QVERIFY(!w.isVisible());

    QCOMPARE(w.wizard().ExitStatus(), kestrel::kExitFailures);
    const std::string log = kestrel::ReadWholeFile(w.wizard().LastErrorLogFile());
    QVERIFY2(log.find("\r\nError: " + error.toStdString() + "\r\n") != std::string::npos, log.c_str());
    const std::string html =
        kestrel::ReadWholeFile(kestrel::ReportPathsFor(w.wizard().LastErrorLogFile()).html);
    QVERIFY(html.find("Finished with 1 error</strong>, exit status 1.") != std::string::npos);
    QVERIFY(html.find("<li><strong>Error:</strong> " + error.toStdString() + "</li>") != std::string::npos);
  }

  // An error box leaves the status bar as the error found it (the step and table where the run
  // stopped); the line of the Process stands in the navigation group, whole, left of Process, and
  // its whole text is in its tooltip and in the run log.
  void statusBarKeepsItsStateAfterAnErrorBoxAndTheLineFits() {
    kestrel::TestContext t;
    ShownWindow s(t, SettingsWith({"MigrateTablesCreateTables"}));  // its snapshot is missing
    TfMain& w = s.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ctx().orasORA.Open();
    w.pc->setCurrentWidget(w.tsMigrate);
    QString shown;
    const auto modalWatch =
        OnNextModal([&](QWidget* modal) { shown = qobject_cast<QMessageBox*>(modal)->text(); });
    QTest::mouseClick(w.bProcess, Qt::LeftButton);
    QVERIFY(shown.contains("MigrateTableStructures.vtd"));
    QVERIFY(w.sb->isVisible());
    QCOMPARE(w.ctx().sb.PanelStep, std::string("Create Tables"));
    QVERIFY(!w.sb->geometry().intersects(w.lProcessErrors->geometry()) ||
            w.sb->parentWidget() != w.lProcessErrors->parentWidget());
    QLabel* line = w.lProcessErrors;
    QVERIFY(line->isVisible());
    QCOMPARE(line->parentWidget(), static_cast<QWidget*>(w.gbButtons));
    QCOMPARE(line->text(), QString("Process: 1 error, see the log"));
    QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(),
             qPrintable(QString::number(line->fontMetrics().horizontalAdvance(line->text())) + " > " +
                        QString::number(line->width())));
    QVERIFY(line->geometry().right() < w.bProcess->geometry().left());
    QVERIFY(line->geometry().left() > w.lMirotek->geometry().right());
    QVERIFY(line->toolTip().startsWith("Process: 1 error in the run log"));
    const std::vector<std::string> lines = w.ctx().FLog.Lines();
    QVERIFY(std::find(lines.begin(), lines.end(), line->toolTip().toStdString()) != lines.end());
  }

  // A click on Process or Exit that waited while the run held the thread (the Create step pumps no
  // messages) comes to nothing: the page's work ran once and the window stays open. The same
  // clicks made outside a run work.
  void navigationIsDisabledDuringARunAndAClickThatWaitedIsDropped() {
    kestrel::TestContext t;
    ShownWindow s(t, SettingsWith({"CreateORADatabase"}));
    TfMain& w = s.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.pc->setCurrentWidget(w.tsCreate);  // before the log-on: no tablespace list to read
    w.ctx().orasORA.Open();
    w.ctx().relay.clock = [] { return std::chrono::steady_clock::time_point{}; };  // no pump is due
    QList<bool> enabledDuringTheRun;
    bool queued = false;
    t.oracle.OnStatement("grant", [&](const std::string&) {
      if (queued) return;
      queued = true;
      for (QWidget* b : std::initializer_list<QWidget*>{w.bProcess, w.bBack, w.bNext, w.bExit, w.lMirotek,
                                                        w.cbConnectORA, w.cbCreateORADatabase})
        enabledDuringTheRun << b->isEnabled();
      QueueClick(w.bProcess);
      QueueClick(w.bExit);
    });
    QString box;
    const auto modalWatch =
        OnNextModal([&](QWidget* modal) { box = qobject_cast<QMessageBox*>(modal)->text(); });
    w.bProcess->setFocus();
    QTest::mouseClick(w.bProcess, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(box, QString());
    QCOMPARE(enabledDuringTheRun, QList<bool>(7, false));
    QVERIFY(w.isVisible());
    QVERIFY(w.bProcess->isEnabled() && w.bExit->isEnabled() && w.cbCreateORADatabase->isEnabled());
    QCOMPARE(QApplication::focusWidget(), w.bProcess);  // the focus is back where the person left it
    // One run's statements: a second Process now doubles them.
    const size_t once = t.oracle.StatementsContaining("grant").size();
    QVERIFY(once > 0);
    QueueClick(w.bProcess);
    QCoreApplication::processEvents();
    QCOMPARE(t.oracle.StatementsContaining("grant").size(), 2 * once);
    QueueClick(w.bExit);
    QCoreApplication::processEvents();
    QVERIFY(!w.isVisible());
  }

  // Steps that loop without a progress point of their own still let the window process its
  // messages: a click made during the step is handled before the step's end, not after it.
  void runPumpsBetweenTables_data() {
    QTest::addColumn<QString>("step");
    QTest::newRow("Create Tables") << "MigrateTablesCreateTables";
    QTest::newRow("Copy Rows") << "MigrateTablesCopyRows";
  }

  void runPumpsBetweenTables() {
    QFETCH(QString, step);
    kestrel::TestContext t;
    OneColumnTables(t, {{"tA", {{"one"}}}, {"tB", {{"one"}}}, {"tC", {{"one"}}}});
    ShownWindow s(t, OneSessionSettings(step.toLatin1().constData()));
    TfMain& w = s.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ctx().orasORA.Open();
    w.ctx().mscSQL.Open();
    w.pc->setCurrentWidget(w.tsMigrate);
    // Each look at the clock finds 150 ms gone: every loop boundary is due.
    auto now = std::chrono::steady_clock::now();
    w.ctx().relay.clock = [&now] { return now += std::chrono::milliseconds(150); };
    std::string objectWhenHandled;
    QTimer::singleShot(0, &w, [&] { objectWhenHandled = w.ctx().sb.PanelObject; });
    QTest::mouseClick(w.bProcess, Qt::LeftButton);
    QVERIFY(!objectWhenHandled.empty());
    QVERIFY2(objectWhenHandled != "tC", objectWhenHandled.c_str());
  }

  // A click on another page's tab during a Process leaves the page that runs; after it the foot of
  // that page tells the errors this Process added to the run log (not the ones before it), and
  // the close prints where the error log and the report are.
  void processKeepsItsPageTellsItsErrorsAndTheClosePrintsWhere() {
    kestrel::TestContext t;
    OneColumnTables(t, {{"tA", {{"one"}}}, {"tB", {{"one"}, {"refused"}}}});
    t.oracle.FailWhenParam(kestrel::Variant("refused"), "ORA-12899: value too large for column", 12899);
    ShownWindow s(t, OneSessionSettings("MigrateTablesCopyRows"));
    TfMain& w = s.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.ctx().orasORA.Open();
    w.ctx().mscSQL.Open();
    w.ctx().FLog.Error("an error of an earlier Process");
    w.pc->setCurrentWidget(w.tsMigrate);
    auto now = std::chrono::steady_clock::now();
    w.ctx().relay.clock = [&now] { return now += std::chrono::milliseconds(150); };
    QWidget* pageAfterTheClick = nullptr;
    QTimer::singleShot(0, &w, [&] {
      QTabBar* tabs = w.pc->tabBar();
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(int(Page::tsConnect)).center());
      pageAfterTheClick = w.pc->currentWidget();
    });
    QTest::mouseClick(w.bProcess, Qt::LeftButton);
    QCOMPARE(pageAfterTheClick, w.tsMigrate);
    QCOMPARE(w.pc->currentWidget(), w.tsMigrate);
    QCOMPARE(w.wizard().ProcessFailures(), 1);
    QVERIFY(w.lProcessErrors->isVisibleTo(w.gbButtons));
    QCOMPARE(w.lProcessErrors->text(), QString("Process: 1 error, see the log"));
    QCOMPARE(w.lProcessErrors->toolTip(),
             QString("Process: 1 error in the run log (the error log is written at close)"));

    // Standard output, as a console that started the window sees it.
    const QString printed = dir.filePath("stdout.txt");
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    const int file = ::open(printed.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDOUT_FILENO);
    QTest::mouseClick(w.bExit, Qt::LeftButton);
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(file);
    QVERIFY(!w.isVisible());
    const std::string out = kestrel::ReadWholeFile(printed.toStdString());
    const std::string log = w.wizard().LastErrorLogFile();
    QVERIFY2(!log.empty() && out.find(log) != std::string::npos, out.c_str());
    QVERIFY2(out.find("Report: " + kestrel::ReportPathsFor(log).html) != std::string::npos, out.c_str());
  }

  // A log-on that waits shows it in the status bar of the page shown, and the window goes on
  // processing its messages; the bar is put back as it was when the log-on answers.
  void logOnThatWaitsShowsItAndKeepsPainting() {
    kestrel::TestContext t;
    HangingOracle oracle;
    ShownWindow s(t, SettingsWith({"ConnectORA"}));
    TfMain& w = s.w;
    w.ctx().SetDrivers({&oracle, nullptr, nullptr});
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.eORAHost->setText("ora1");
    bool shown = false;
    QString step, object;
    auto* poll = new QTimer(&w);
    QObject::connect(poll, &QTimer::timeout, [&] {
      if (!w.sb->isVisible()) return;
      shown = w.sb->parentWidget() == w.tsConnect;
      step = w.sb->PanelStep->text();
      object = w.sb->PanelObject->text() + w.sb->PanelObject->toolTip();
      poll->stop();
      oracle.Release();
    });
    poll->start(20);
    const auto modalWatch = OnNextModal([](QWidget*) {});
    QTest::mouseClick(w.bProcess, Qt::LeftButton);
    QVERIFY(shown);
    QCOMPARE(step, QString("Connect"));
    QVERIFY(object.contains("ora1:1521:XE"));
    QVERIFY(!w.sb->isVisible());
    QVERIFY(!w.cbORAOpen->isChecked());
    const std::vector<std::string> lines = w.ctx().FLog.Lines();
    QCOMPARE(lines[lines.size() - 2], std::string("Error: ORA-12170: TNS:Connect timeout occurred"));
    QCOMPARE(lines.back(), w.lProcessErrors->toolTip().toStdString());
  }

  // The panels stand packed from the left whatever is hidden; a text that does not fit is cut,
  // and shown whole as the panel's tooltip.
  void statusBarPanelsStayPackedAndLongTextsAreCut() {
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    w.pc->setCurrentWidget(w.tsMigrate);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    kestrel::StatusBar& sb = w.ctx().sb;
    const std::string longName = "tHE_ContactPersonAddressHistoryArchive";
    sb.PanelStep = "Copy Rows";
    sb.PanelObject = longName;
    sb.ObjectVisible = false;
    w.Repaint(kestrel::UiPart::StatusBar);
    QCoreApplication::processEvents();
    const int gap = w.sb->PanelCount->x() - (w.sb->PanelStep->x() + w.sb->PanelStep->width());
    QVERIFY2(gap >= 0 && gap <= 4, QByteArray::number(gap));
    QCOMPARE(w.sb->PanelOverall->x() - (w.sb->PanelCount->x() + w.sb->PanelCount->width()), gap);

    sb.ObjectVisible = true;
    w.Repaint(kestrel::UiPart::StatusBar);
    QVERIFY(w.sb->PanelObject->text().endsWith(QChar(0x2026)));
    QCOMPARE(w.sb->PanelObject->toolTip(), QString::fromStdString(longName));
    QCOMPARE(w.sb->PanelStep->text(), QString("Copy Rows"));
    QVERIFY(w.sb->PanelStep->toolTip().isEmpty());
  }

  // Enter and the keypad's Enter press the focused button as Space does.
  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }

  void enterPressesTheFocusedButton() {
    QFETCH(int, key);
    WriteIni(kEveryBoxCleared);
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    w.bNext->setFocus();
    QTest::keyClick(w.bNext, static_cast<Qt::Key>(key));
    QCOMPARE(w.pc->currentWidget(), w.tsCreate);
  }

  void browseCancelLeavesTheField() {
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    const auto modalWatch = OnNextModal([](QWidget* modal) { QVERIFY(qobject_cast<QFileDialog*>(modal)); });
    w.beFinishTessaronExe->button()->click();
    QCOMPARE(w.ctx().form.beFinishTessaronExe.Text(), std::string("C:\\Mirotek\\Tessaron55.ORA.exe"));
  }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
