// The wizard window, headless (QT_QPA_PLATFORM=offscreen).

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "programmability/OraObjects.h"
#include "programmability/SupportObjects.h"
#include "window/TfMain.h"
#include "support/FakeServer.h"
#include "support/TestContext.h"

using kestrel::Page;
using kestrel::TfMain;

namespace {

const char* const kEveryBoxCleared =
    "[Connect]\nConnectSQL=0\nConnectORA=0\n[Create]\nCreateORAUser=0\nCreateORAUserAll=0\n"
    "CreateORADatabase=0\n[Migrate]\nMigrateTablesCreateTables=0\nMigrateTablesCopyRows=0\n"
    "MigrateTablesCreateIndexes=0\nMigrateTablesCreateRIs=0\nMigrateProgramSupportObjects=0\n"
    "MigrateProgramSQLObjects=0\nMigrateProgramSQLis=0\nMigrateValidation=0\nMigrateTessaronIni=0\n"
    "[Finish]\nFinishTessaronExe=0\n";

// Runs `check` on the next modal dialog that appears, then closes it.
void OnNextModal(std::function<void(QWidget*)> check) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, check] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      check(modal);
      static_cast<QDialog*>(modal)->reject();
    }
  });
  timer->start(20);
}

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
    OnNextModal([&](QWidget* modal) {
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

  void browseCancelLeavesTheField() {
    TfMain w(ExeDir(), "HOST");
    w.FormCreate({}, Exe());
    OnNextModal([](QWidget* modal) { QVERIFY(qobject_cast<QFileDialog*>(modal)); });
    w.beFinishTessaronExe->button()->click();
    QCOMPARE(w.ctx().form.beFinishTessaronExe.Text(), std::string("C:\\Mirotek\\Tessaron55.ORA.exe"));
  }
};

QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
