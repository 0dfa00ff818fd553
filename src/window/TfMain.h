#pragma once
// The wizard window fMain: the Qt widgets of every page, bound both ways and live to the
// Context's form, and the Ui the core steps talk to. Behaviour lives in Wizard; an error that
// leaves one of its handlers is shown in a modal error box titled with the application title.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "shell/Context.h"
#include "shell/Ui.h"
#include "window/ButtonEdit.h"
#include "window/ClickLabel.h"
#include "window/StatusBarWidget.h"
#include "wizard/Wizard.h"

namespace kestrel {

class TfMain : public QWidget, public Ui {
  Q_OBJECT
 public:
  // exeDir: the executable's folder with a trailing "/".
  TfMain(const std::string& exeDir, const std::string& localHostName);
  ~TfMain() override;

  // The creation handler: command line and settings file (see Wizard::FormCreate).
  void FormCreate(const std::vector<std::string>& args, const std::string& exePath);

  Context& ctx() { return ctx_; }
  Wizard& wizard() { return wizard_; }

  // Ui
  void Repaint(UiPart part) override;
  void PumpMessages() override;
  void SetBusyCursor(bool busy) override;
  void ShowErrorBox(const std::string& text) override;
  void ShellOpen(const std::string& file, const std::string& parameters) override;
  void CloseWindow() override;
  // The offscreen and minimal platforms: nobody sees the window.
  bool Headless() const override;

  // After a stop signal, on the window's thread (see Wizard::StopBySignal); ends the event loop
  // once the window has closed, also from within a modal box.
  void StopBySignal();

  // Handlers
  void bProcessClick();
  void bNavigoButtonClick(bool next);
  void bExitClick() { close(); }
  void beMigrateTessaronIniPropertiesButtonClick();
  void cxButtonEdit1PropertiesButtonClick();
  void lMirotekClick();

  // Controls, by their names in the core's Form.
  QTabWidget* pc;
  QWidget *tsConnect, *tsCreate, *tsMigrate, *tsFinish;
  QGroupBox* gbButtons;
  QCheckBox *cbConnectSQL, *cbSQLOpen, *cbConnectORA, *cbORAOpen;
  QLineEdit *eSQLServer, *eSQLDatabase, *eSQLUsername, *eSQLPassword;
  QLineEdit *eORAHost, *eORAPort, *eORASID, *eORAUsername, *eORAPassword;
  QCheckBox *cbCreateORAUser, *cbORAUser, *cbCreateORAUserAll, *cbORAUserAll, *cbCreateORADatabase,
      *cbORADatabase;
  QLineEdit *eORAUserUsername, *eORAUserPassword, *eORADatabaseName;
  QComboBox* eORATablespace;
  QCheckBox *cbMigrateTablesCreateTables, *cbMigrateTablesCreateTablesDone, *cbMigrateTablesCopyRows,
      *cbMigrateTablesCopyRowsDone, *cbMigrateTablesCreateIndexes, *cbMigrateTablesCreateIndexesDone,
      *cbMigrateTablesCreateRIs, *cbMigrateTablesCreateRIsDone, *cbMigrateProgramSupportObjects,
      *cbMigrateProgramSupportObjectsDone, *cbMigrateProgramSQLObjects, *cbMigrateProgramSQLObjectsDone,
      *cbMigrateProgramSQLis, *cbMigrateProgramSQLiDone, *cbMigrateValidation, *cbMigrateValidationDone,
      *cbMigrateTessaronIni, *cbMigrateTessaronIniDone;
  ButtonEdit* beMigrateTessaronIni;
  QCheckBox *cbFinishTessaronExe, *cbFinishTessaronExeDone;
  ButtonEdit* beFinishTessaronExe;
  StatusBarWidget* sb;
  QLabel* lProcessErrors;  // after a Process, left of it: the errors it added to the run log
  ClickLabel* lMirotek;
  QPushButton *bProcess, *bBack, *bNext, *bExit;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildConnectPage();
  void BuildCreatePage();
  void BuildMigratePage();
  void BuildFinishPage();
  void BuildNavigation();
  void Bind();
  void Browse(ButtonEdit* edit);
  // Refills the tablespace drop-down from orasqTablespace, keeping the field's text.
  void FillTablespaceList();
  // Runs a handler; what escapes it is shown (a silent abort is not).
  void Guarded(const std::function<void()>& handler);
  // Runs a handler that starts a run (Process, the maker label, the first paint) as Guarded does,
  // with the navigation bar and the Connect and Create steps' boxes disabled meanwhile; input that
  // arrived for them while the run held the thread is dropped before they are enabled again.
  void RunFromWindow(const std::function<void()>& handler);
  // The controls a run disables.
  std::vector<QWidget*> RunLockedControls() const;
  // While a run is under way the status bar stands on the page shown (a log-on on the Connect page
  // shows there that it waits); otherwise on the Migrate page.
  void PlaceStatusBar();

  Context ctx_;
  Wizard wizard_;
  std::vector<std::function<void()>> unbind_;
  bool firstPaintQueued_ = false;
  bool running_ = false;           // a run started from the window is under way
  bool closingByProgram_ = false;  // CloseWindow: the run itself closes the window
};

}  // namespace kestrel
