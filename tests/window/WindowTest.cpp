// The wizard window, headless (QT_QPA_PLATFORM=offscreen).

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "shell/window/TfMain.h"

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
    QCOMPARE(w.windowTitle(), QString::fromUtf8("TESSARON\u2122" "5.5 SQL To Oracle migrator"));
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
