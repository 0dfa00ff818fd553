/*
 * Builds the fixed-size wizard window from absolute geometry: four tab pages and a navigation
 * group below them. Bind then ties every control both ways to the Context's form. Each widget's
 * change signal writes the model, and each model's OnChange writes the widget only when the values
 * differ, which stops the echo. Window handlers run through Guarded, which shows escaped errors in
 * a box, or through RunFromWindow, which also disables the run-locked controls until the run ends.
 * The Ui overrides let the core repaint the status bar, pump events and close the window.
 */
#include "window/TfMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStandardItemModel>

#include <cstdio>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "base/Launch.h"
#include "db/Errors.h"
#include "window/EdgeGroupBox.h"
#include "window/ReadOnlyCheckBox.h"

namespace kestrel {

namespace {

constexpr int kWidth = 574;
constexpr int kHeight = 324;
// The tab widget's height; the navigation group fills the 38 pixels below it, since 324 less 38 is
// 286.
constexpr int kPcHeight = 286;
constexpr int kFieldWidth = 121;
constexpr int kFieldHeight = 21;
// Where the line of the last Process starts in the navigation group, right of the maker label.
constexpr int kProcessLineLeft = 58;
constexpr int kBoxHeight = 17;

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// A group box of the full page width whose frame is its top edge (and, when asked, its bottom edge).
QGroupBox* Group(QWidget* page, const QString& title, int& top, int height, bool bottomEdge) {
  // top grows by the box's height, so consecutive calls stack boxes downward; on Connect, the SQL
  // box at 0 with height 98 leaves top at 98 for the ORA box.
  auto* g = new EdgeGroupBox(title, bottomEdge, page);
  g->setGeometry(0, top, kWidth, height);
  top += height;
  return g;
}

// Every check box has the same fixed height; an empty caption is passed where the group title or a
// separate label names the box.
QCheckBox* Box(QWidget* parent, const std::string& caption, int left, int top, int width) {
  auto* b = new QCheckBox(Q(caption), parent);
  b->setGeometry(left, top, width, kBoxHeight);
  return b;
}

QCheckBox* ReadOnlyBox(QWidget* parent, const std::string& caption, int left, int top, int width) {
  auto* b = new ReadOnlyCheckBox(Q(caption), parent);
  b->setGeometry(left, top, width, kBoxHeight);
  return b;
}

// Right-aligned label standing left of its field.
void FieldLabel(QWidget* parent, const QString& text, int fieldLeft, int top) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The label ends 6 pixels left of its field; with the field at x 90, the label spans x 24 to 84.
  l->setGeometry(fieldLeft - 66, top, 60, kFieldHeight);
}

QLineEdit* TextBox(QWidget* parent, const QString& label, int left, int top, bool password = false,
                   int width = kFieldWidth) {
  FieldLabel(parent, label, left, top);
  auto* e = new QLineEdit(parent);
  e->setGeometry(left, top, width, kFieldHeight);
  if (password) {
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet("lineedit-password-character: 42");  // "*"
  }
  return e;
}

QPushButton* NavButton(QWidget* parent, const QString& caption, int left, QStyle::StandardPixmap icon) {
  auto* b = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
  // All navigation buttons share the row at y 10 and a size of 75 by 25; only their left edge
  // differs.
  b->setGeometry(left, 10, 75, 25);
  b->setIconSize(QSize(16, 16));
  // Enter presses the focused button as Space does (Qt leaves that to dialogs otherwise).
  b->setAutoDefault(true);
  return b;
}

}  // namespace

// ctx_ is built before wizard_, which takes it, because the header declares them in that order.
TfMain::TfMain(const std::string& exeDir, const std::string& localHostName)
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      ctx_(*this, exeDir, localHostName),
      wizard_(ctx_) {
  setObjectName("fMain");
  setWindowTitle(QString::fromUtf8(kWindowCaption));
  // Tahoma where it is installed; else a face of about its width, so the captions fit their boxes.
  QFont font;
  font.setFamilies({"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"});
  font.setPixelSize(11);
  setFont(font);
  // Fills the whole window with the palette's button colour rather than the window colour.
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFixedSize(kWidth, kHeight);

  // Pages are added in the order of the Page values, since Bind converts tab indexes to Page and
  // back by plain casts.
  pc = new QTabWidget(this);
  pc->setObjectName("pc");
  pc->setDocumentMode(true);
  pc->setGeometry(0, 0, kWidth, kPcHeight);
  tsConnect = new QWidget;
  tsCreate = new QWidget;
  tsMigrate = new QWidget;
  tsFinish = new QWidget;
  pc->addTab(tsConnect, "Connect");
  pc->addTab(tsCreate, "Create ...");
  pc->addTab(tsMigrate, "Migrate ...");
  pc->addTab(tsFinish, "Finish");
  // The build order matters: BuildMigratePage reads the tab bar's height, BuildNavigation connects
  // the ButtonEdits made by the Migrate and Finish pages, and Bind needs every control to exist.
  BuildConnectPage();
  BuildCreatePage();
  BuildMigratePage();
  BuildFinishPage();
  BuildNavigation();
  Bind();
  // Places and fills the status bar from the context's model once all widgets exist.
  Repaint(UiPart::StatusBar);
}

TfMain::~TfMain() {
  // The form outlives no widget: cut both directions before the widgets go.
  for (auto& undo : unbind_) undo();
  // Removes every connection from a child to this window, lambdas with this as context included,
  // so no handler runs into a half-destroyed form.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  // The tab widget also loses its connections to any other receiver.
  pc->disconnect();
}

void TfMain::BuildConnectPage() {
  int top = 0;
  // The SQL box takes y 0 to 98, and the ORA box then takes y 98 to 226, with the bottom edge
  // closing the page.
  QGroupBox* g = Group(tsConnect, "SQL", top, 98, false);
  cbConnectSQL = Box(g, "", 19, 15, 20);
  eSQLServer = TextBox(g, "Server", 90, 15);
  eSQLDatabase = TextBox(g, "Database", 90, 35);
  eSQLUsername = TextBox(g, "Username", 90, 56);
  eSQLPassword = TextBox(g, "Password", 90, 76, true);
  // A read-only box: the program, not the user, reports here whether the connection is open.
  cbSQLOpen = ReadOnlyBox(g, "Open", 227, 15, 86);

  g = Group(tsConnect, "ORA", top, 128, true);
  cbConnectORA = Box(g, "", 19, 15, 20);
  eORAHost = TextBox(g, "Host", 90, 15);
  eORAPort = TextBox(g, "Port", 90, 35, false, 60);
  eORASID = TextBox(g, "SID", 90, 56);
  eORAUsername = TextBox(g, "Username", 90, 77);
  eORAPassword = TextBox(g, "Password", 90, 97, true);
  cbORAOpen = ReadOnlyBox(g, "Open", 227, 15, 86);
}

void TfMain::BuildCreatePage() {
  int top = 0;
  QGroupBox* g = Group(tsCreate, "ORA Users", top, 78, false);
  cbCreateORAUser = Box(g, "", 19, 15, 20);
  eORAUserUsername = TextBox(g, "Username", 101, 15);
  eORAUserPassword = TextBox(g, "Password", 101, 35, true);
  cbORAUser = ReadOnlyBox(g, "Done", 227, 15, 60);
  cbCreateORAUserAll = Box(g, "", 19, 55, 20);
  // A separate label, so the enabling box stays 20 pixels wide like the others in its column.
  auto* allLabel = new QLabel("Create all users from database", g);
  allLabel->setGeometry(40, 55, 180, kBoxHeight);
  allLabel->setBuddy(cbCreateORAUserAll);
  cbORAUserAll = ReadOnlyBox(g, "Done", 227, 55, 60);

  g = Group(tsCreate, "ORA Schema", top, 45, true);
  cbCreateORADatabase = Box(g, "", 19, 15, 20);
  eORADatabaseName = TextBox(g, "Name", 101, 15);
  cbORADatabase = ReadOnlyBox(g, "Done", 227, 15, 60);
  auto* tsLabel = new QLabel("Tablespace", g);
  tsLabel->setGeometry(332, 17, 60, kBoxHeight);
  eORATablespace = new QComboBox(g);
  // The field takes free text but never turns typed text into a new item; the rows come only from
  // FillTablespaceList.
  eORATablespace->setEditable(true);
  eORATablespace->setInsertPolicy(QComboBox::NoInsert);
  eORATablespace->setGeometry(396, 15, 175, kFieldHeight);
  // Two columns, name and free space; the model is the combo's child, so it is deleted with it.
  auto* model = new QStandardItemModel(0, 2, eORATablespace);
  model->setHorizontalHeaderLabels({"Tablespace", "Free(MB)"});
  auto* view = new QTreeView(eORATablespace);
  view->setRootIsDecorated(false);
  view->setAllColumnsShowFocus(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->header()->setSectionResizeMode(QHeaderView::Interactive);
  view->header()->setStretchLastSection(false);
  eORATablespace->setModel(model);
  eORATablespace->setView(view);
  // The edit shows column 0, the tablespace name, of a chosen row.
  eORATablespace->setModelColumn(0);
}

void TfMain::BuildMigratePage() {
  int top = 0;
  // Row i sits 20 pixels below row i-1, so row 3 lands at y 75; captions come from the form's
  // CheckBox so that widget and model agree.
  auto row = [](QWidget* g, int i, const CheckBox& step, QCheckBox*& box, QCheckBox*& done) {
    box = Box(g, step.Caption(), 19, 15 + 20 * i, 134);
    done = ReadOnlyBox(g, "Done", 182, 15 + 20 * i, 86);
  };
  Form& f = ctx_.form;
  QGroupBox* g = Group(tsMigrate, "Tables", top, 97, false);
  row(g, 0, f.cbMigrateTablesCreateTables, cbMigrateTablesCreateTables, cbMigrateTablesCreateTablesDone);
  row(g, 1, f.cbMigrateTablesCopyRows, cbMigrateTablesCopyRows, cbMigrateTablesCopyRowsDone);
  row(g, 2, f.cbMigrateTablesCreateIndexes, cbMigrateTablesCreateIndexes, cbMigrateTablesCreateIndexesDone);
  row(g, 3, f.cbMigrateTablesCreateRIs, cbMigrateTablesCreateRIs, cbMigrateTablesCreateRIsDone);
  g = Group(tsMigrate, "Programmability", top, 96, false);
  row(g, 0, f.cbMigrateProgramSupportObjects, cbMigrateProgramSupportObjects,
      cbMigrateProgramSupportObjectsDone);
  row(g, 1, f.cbMigrateProgramSQLObjects, cbMigrateProgramSQLObjects, cbMigrateProgramSQLObjectsDone);
  row(g, 2, f.cbMigrateProgramSQLis, cbMigrateProgramSQLis, cbMigrateProgramSQLiDone);
  row(g, 3, f.cbMigrateValidation, cbMigrateValidation, cbMigrateValidationDone);
  g = Group(tsMigrate, "Settings", top, 46, true);
  row(g, 0, f.cbMigrateTessaronIni, cbMigrateTessaronIni, cbMigrateTessaronIniDone);
  beMigrateTessaronIni = new ButtonEdit(g);
  beMigrateTessaronIni->setGeometry(240, 15, 313, kFieldHeight);

  sb = new StatusBarWidget(tsMigrate);
  // The page height is the tab widget's height less the tab bar's; the status bar takes the bottom
  // 20 pixels of it.
  const int pageHeight = kPcHeight - pc->tabBar()->sizeHint().height();
  sb->setGeometry(0, pageHeight - 20, kWidth, 20);
}

void TfMain::BuildFinishPage() {
  int top = 0;
  QGroupBox* g = Group(tsFinish, "Execute", top, 46, true);
  cbFinishTessaronExe = Box(g, ctx_.form.cbFinishTessaronExe.Caption(), 19, 15, 134);
  cbFinishTessaronExeDone = ReadOnlyBox(g, "Done", 182, 15, 86);
  beFinishTessaronExe = new ButtonEdit(g);
  beFinishTessaronExe->setGeometry(240, 15, 313, kFieldHeight);
}

void TfMain::BuildNavigation() {
  // Belongs to the window, not a page, at y 286 for 38 pixels, so it stays in view on every tab.
  gbButtons = new EdgeGroupBox("Navigation", false, this);
  gbButtons->setGeometry(0, kHeight - 38, kWidth, 38);
  lMirotek = new ClickLabel("Mirotek", gbButtons);
  lMirotek->move(6, 14);
  lMirotek->setCursor(Qt::PointingHandCursor);
  // Between the maker label and Process: the status bar keeps its state after an error.
  lProcessErrors = new QLabel(gbButtons);
  // Spans from x 58 to 4 pixels left of Process at 219, a width of 157.
  lProcessErrors->setGeometry(kProcessLineLeft, 14, 219 - 4 - kProcessLineLeft,
                              lMirotek->sizeHint().height());
  lProcessErrors->hide();
  bProcess = NavButton(gbButtons, "&Process", 219, QStyle::SP_MediaPlay);
  bBack = NavButton(gbButtons, "&Back", 318, QStyle::SP_ArrowLeft);
  bNext = NavButton(gbButtons, "&Next", 396, QStyle::SP_ArrowRight);
  bExit = NavButton(gbButtons, "&Exit", 496, QStyle::SP_DialogCloseButton);
  // Keyboard order runs Back, Next, Exit and then Process, although Process stands leftmost.
  setTabOrder(bBack, bNext);
  setTabOrder(bNext, bExit);
  setTabOrder(bExit, bProcess);

  connect(bProcess, &QPushButton::clicked, this, [this] { bProcessClick(); });
  connect(bBack, &QPushButton::clicked, this, [this] { bNavigoButtonClick(false); });
  connect(bNext, &QPushButton::clicked, this, [this] { bNavigoButtonClick(true); });
  connect(bExit, &QPushButton::clicked, this, [this] { bExitClick(); });
  connect(lMirotek, &ClickLabel::clicked, this, [this] { lMirotekClick(); });
  connect(beMigrateTessaronIni, &ButtonEdit::buttonClicked, this,
          [this] { beMigrateTessaronIniPropertiesButtonClick(); });
  connect(beFinishTessaronExe, &ButtonEdit::buttonClicked, this,
          [this] { cxButtonEdit1PropertiesButtonClick(); });
}

void TfMain::Bind() {
  Form& f = ctx_.form;
  // toggled writes the model, and OnChange writes the widget only when they differ, so one change
  // makes at most one round trip; setChecked with an equal value emits nothing.
  auto box = [this](QCheckBox* w, CheckBox& m) {
    w->setChecked(m.Checked());
    m.OnChange = [w](bool v) {
      if (w->isChecked() != v) w->setChecked(v);
    };
    // m is captured by reference; the destructor disconnects these lambdas before the Form inside
    // ctx_ is destroyed.
    connect(w, &QCheckBox::toggled, this, [&m](bool v) { m.SetChecked(v); });
    // Recorded so the destructor can clear the hook before w is deleted.
    unbind_.push_back([&m] { m.OnChange = nullptr; });
  };
  auto text = [this](QLineEdit* w, TextField& m) {
    w->setText(Q(m.Text()));
    m.OnChange = [w](const std::string& v) {
      QString q = Q(v);
      if (w->text() != q) w->setText(q);
    };
    connect(w, &QLineEdit::textChanged, this, [&m](const QString& v) { m.SetText(v.toStdString()); });
    unbind_.push_back([&m] { m.OnChange = nullptr; });
  };
  box(cbConnectSQL, f.cbConnectSQL);
  text(eSQLServer, f.eSQLServer);
  text(eSQLDatabase, f.eSQLDatabase);
  text(eSQLUsername, f.eSQLUsername);
  text(eSQLPassword, f.eSQLPassword);
  box(cbSQLOpen, f.cbSQLOpen);
  box(cbConnectORA, f.cbConnectORA);
  text(eORAHost, f.eORAHost);
  text(eORAPort, f.eORAPort);
  text(eORASID, f.eORASID);
  text(eORAUsername, f.eORAUsername);
  text(eORAPassword, f.eORAPassword);
  box(cbORAOpen, f.cbORAOpen);
  box(cbCreateORAUser, f.cbCreateORAUser);
  text(eORAUserUsername, f.eORAUserUsername);
  text(eORAUserPassword, f.eORAUserPassword);
  box(cbORAUser, f.cbORAUser);
  box(cbCreateORAUserAll, f.cbCreateORAUserAll);
  box(cbORAUserAll, f.cbORAUserAll);
  box(cbCreateORADatabase, f.cbCreateORADatabase);
  text(eORADatabaseName, f.eORADatabaseName);
  box(cbORADatabase, f.cbORADatabase);
  box(cbMigrateTablesCreateTables, f.cbMigrateTablesCreateTables);
  // The Done boxes are bound too, so an outcome the core sets shows in their read-only widgets.
  box(cbMigrateTablesCreateTablesDone, f.cbMigrateTablesCreateTablesDone);
  box(cbMigrateTablesCopyRows, f.cbMigrateTablesCopyRows);
  box(cbMigrateTablesCopyRowsDone, f.cbMigrateTablesCopyRowsDone);
  box(cbMigrateTablesCreateIndexes, f.cbMigrateTablesCreateIndexes);
  box(cbMigrateTablesCreateIndexesDone, f.cbMigrateTablesCreateIndexesDone);
  box(cbMigrateTablesCreateRIs, f.cbMigrateTablesCreateRIs);
  box(cbMigrateTablesCreateRIsDone, f.cbMigrateTablesCreateRIsDone);
  box(cbMigrateProgramSupportObjects, f.cbMigrateProgramSupportObjects);
  box(cbMigrateProgramSupportObjectsDone, f.cbMigrateProgramSupportObjectsDone);
  box(cbMigrateProgramSQLObjects, f.cbMigrateProgramSQLObjects);
  box(cbMigrateProgramSQLObjectsDone, f.cbMigrateProgramSQLObjectsDone);
  box(cbMigrateProgramSQLis, f.cbMigrateProgramSQLis);
  box(cbMigrateProgramSQLiDone, f.cbMigrateProgramSQLiDone);
  box(cbMigrateValidation, f.cbMigrateValidation);
  box(cbMigrateValidationDone, f.cbMigrateValidationDone);
  box(cbMigrateTessaronIni, f.cbMigrateTessaronIni);
  box(cbMigrateTessaronIniDone, f.cbMigrateTessaronIniDone);
  text(beMigrateTessaronIni->edit(), f.beMigrateTessaronIni);
  box(cbFinishTessaronExe, f.cbFinishTessaronExe);
  box(cbFinishTessaronExeDone, f.cbFinishTessaronExeDone);
  text(beFinishTessaronExe->edit(), f.beFinishTessaronExe);

  // The tablespace field: its text is the form's; choosing a row puts the row's name there.
  TextField& ts = f.eORATablespace;
  // setEditText keeps text that matches no row, which selecting an item would not.
  eORATablespace->setEditText(Q(ts.Text()));
  ts.OnChange = [this](const std::string& v) {
    QString q = Q(v);
    if (eORATablespace->currentText() != q) eORATablespace->setEditText(q);
  };
  connect(eORATablespace, &QComboBox::editTextChanged, this,
          [&ts](const QString& v) { ts.SetText(v.toStdString()); });
  unbind_.push_back([&ts] { ts.OnChange = nullptr; });

  // The page control: showing a page here and running the wizard's page change there.
  PageControl& pcModel = f.pc;
  pc->setCurrentIndex(static_cast<int>(pcModel.ActivePage()));
  // The wizard's own handler is moved out and called from the new one, so it still runs after the
  // tab has been switched.
  auto wizardChange = std::move(pcModel.OnChange);
  pcModel.OnChange = [this, wizardChange](Page p) {
    {
      // Blocked so that setting the tab here does not re-enter SetActivePage through
      // currentChanged.
      QSignalBlocker block(pc);
      pc->setCurrentIndex(static_cast<int>(p));
    }
    // FillTablespaceList runs whether the wizard's change succeeds or throws, and the exception is
    // then passed on unchanged.
    try {
      if (wizardChange) wizardChange(p);
    } catch (...) {
      FillTablespaceList();  // a failed open or refresh leaves the list closed
      throw;
    }
    FillTablespaceList();
  };
  connect(pc, &QTabWidget::currentChanged, this, [this](int i) {
    // A run shows the page it works on: a click on a tab meanwhile changes nothing.
    if (running_) {
      QSignalBlocker block(pc);
      // The model's page is restored with signals blocked, so no page change is requested.
      pc->setCurrentIndex(static_cast<int>(ctx_.form.pc.ActivePage()));
      return;
    }
    // A tab click becomes a model page change; an error from the wizard's handler ends up in
    // Guarded's error box.
    Guarded([&] { ctx_.form.pc.SetActivePage(static_cast<Page>(i)); });
  });
  unbind_.push_back([&pcModel] { pcModel.OnChange = nullptr; });
}

void TfMain::FillTablespaceList() {
  // These casts rely on BuildCreatePage having installed a QStandardItemModel and a QTreeView.
  auto* model = static_cast<QStandardItemModel*>(eORATablespace->model());
  // The typed text is saved because clearing the rows and resetting the index may change it; with
  // signals blocked, the form never sees the interim values.
  const QString keep = eORATablespace->currentText();
  QSignalBlocker block(eORATablespace);
  model->removeRows(0, model->rowCount());
  OraQuery& q = ctx_.orasqTablespace;
  // When the query is closed, the list stays empty.
  if (q.Active()) {
    kestrel::Field& name = q.FieldByName("Tablespace");
    kestrel::Field& freeMB = q.FieldByName("FreeMB");
    for (q.First(); !q.Eof(); q.Next()) {
      auto* freeItem = new QStandardItem(Q(freeMB.DisplayText()));
      freeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      model->appendRow(QList<QStandardItem*>{new QStandardItem(Q(name.DisplayText())), freeItem});
    }
    // The cursor is returned to the first row after the walk.
    q.First();
  }
  // Index -1 leaves no row selected before the saved text is put back.
  eORATablespace->setCurrentIndex(-1);
  eORATablespace->setEditText(keep);
  // The drop-down sizes itself to its contents.
  auto* view = static_cast<QTreeView*>(eORATablespace->view());
  view->resizeColumnToContents(0);
  view->resizeColumnToContents(1);
  // The minimum width is the two columns' total plus 4; columns of 90 and 50 give 144.
  view->setMinimumWidth(view->header()->length() + 4);
}

void TfMain::FormCreate(const std::vector<std::string>& args, const std::string& exePath) {
  wizard_.FormCreate(args, exePath);
}

// EAbort and RunStopped are caught before std::exception, so neither reaches the box even if
// derived from it. Any other std::exception shows its what() text through ShowErrorBox; exceptions
// of other types pass on to the caller.
void TfMain::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const EAbort&) {
  } catch (const RunStopped&) {
    // A stop signal met outside a run (a repaint of Back or Next): the queued StopBySignal ends it.
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  }
}

// The navigation buttons, the maker label and the enabling boxes of the Connect and Create pages;
// the Migrate and Finish boxes stay enabled.
std::vector<QWidget*> TfMain::RunLockedControls() const {
  return {bProcess,
          bBack,
          bNext,
          bExit,
          lMirotek,
          cbConnectSQL,
          cbConnectORA,
          cbCreateORAUser,
          cbCreateORAUserAll,
          cbCreateORADatabase};
}

void TfMain::RunFromWindow(const std::function<void()>& handler) {
  // A call made while a run is under way does nothing, so runs never nest.
  if (running_) return;
  const std::vector<QWidget*> locked = RunLockedControls();
  // QPointer turns null if the focused widget is deleted during the run.
  QPointer<QWidget> focus = QApplication::focusWidget();
  // A disabled control hands its focus on to the next one, which would then take the keys typed
  // during the run: the window itself holds the focus instead.
  if (focus && std::find(locked.begin(), locked.end(), focus.data()) != locked.end()) setFocus();
  for (QWidget* w : locked) w->setEnabled(false);
  // Set after disabling, and cleared by Unlock; closeEvent and the tab handler consult it.
  running_ = true;
  // Unlock's destructor runs on any exit from this function, including an exception that Guarded
  // lets through, so the controls are re-enabled and running_ is cleared in every case.
  struct Unlock {
    TfMain& w;
    const std::vector<QWidget*>& locked;
    QPointer<QWidget> focus;
    ~Unlock() {
      // Clicks and keys that waited while the run held the thread reach the controls now, while
      // they are still disabled, and so come to nothing; a close asked for meanwhile is refused.
      QCoreApplication::processEvents();
      w.running_ = false;
      for (QWidget* c : locked) c->setEnabled(true);
      // A full status bar repaint after running_ clears lets PlaceStatusBar move the bar back to
      // the Migrate page.
      w.Repaint(UiPart::StatusBar);
      // Focus returns only if the window itself still holds it, so a focus moved elsewhere during
      // the run is kept.
      if (focus && focus->isVisible() && QApplication::focusWidget() == &w) focus->setFocus();
    }
  } unlock{*this, locked, focus};
  Guarded(handler);
}

void TfMain::bProcessClick() {
  // The previous Process line is hidden during the run and shown again, refreshed, afterwards.
  lProcessErrors->hide();
  RunFromWindow([this] { wizard_.bProcessClick(); });
  // The errors the Process added, in short; the whole text in its tooltip and in the run log.
  wizard_.LogProcessFailures();
  lProcessErrors->setText(Q(wizard_.ProcessLine()));
  lProcessErrors->setToolTip(Q(wizard_.ProcessLineDetail()));
  lProcessErrors->show();
}

void TfMain::bNavigoButtonClick(bool next) {
  // Runs without RunFromWindow, so no controls are disabled and running_ stays false.
  Guarded([this, next] { wizard_.bNavigoButtonClick(next); });
}

void TfMain::lMirotekClick() {
  RunFromWindow([this] { wizard_.lMirotekClick(); });
}

void TfMain::beMigrateTessaronIniPropertiesButtonClick() {
  Browse(beMigrateTessaronIni);
}

void TfMain::cxButtonEdit1PropertiesButtonClick() {
  Browse(beFinishTessaronExe);
}

// Opens in the field's folder. A folder path opens itself, and a file path opens its folder with
// the name preselected; if that folder is missing, the dialog opens at the root. For example,
// /opt/x/app.ini with /opt/x present opens /opt/x with app.ini selected.
void TfMain::Browse(ButtonEdit* edit) {
  // Non-native, so that it lists files as well as folders (hidden ones included) everywhere.
  QFileDialog dialog(this);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setFilter(QDir::AllDirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  const QString path = edit->edit()->text();
  QFileInfo info(path);
  dialog.setDirectory(info.isDir() ? path : (info.dir().exists() ? info.absolutePath() : QDir::rootPath()));
  if (!info.isDir()) dialog.selectFile(info.fileName());
  // The field changes only on OK with a selection; its textChanged signal then carries the path
  // into the form.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    edit->edit()->setText(dialog.selectedFiles().constFirst());
}

void TfMain::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // The first-paint actions run just after the paint, never inside it: they pump messages.
  if (wizard_.FFirstPaint && !firstPaintQueued_) {
    // The flag keeps later paints from queuing the first-paint actions a second time.
    firstPaintQueued_ = true;
    // A zero timer runs once the current event is done, and RunFromWindow locks the controls
    // meanwhile.
    QTimer::singleShot(0, this, [this] { RunFromWindow([this] { wizard_.FormPaint(); }); });
  }
}

void TfMain::closeEvent(QCloseEvent* event) {
  // Ignored first, so the window stays open unless FormClose agrees below.
  event->ignore();
  // Only the run itself may close the window while it is under way (its end, a stop signal).
  if (running_ && !closingByProgram_) return;
  Guarded([&] {
    // FormClose returning false keeps the window open.
    if (!wizard_.FormClose()) return;
    event->accept();
    // Where the record went, before the window goes (an unattended run prints it itself).
    const std::string where = wizard_.ClosingText();
    if (where.empty() || wizard_.FAutoRun) return;
    std::fputs(where.c_str(), stdout);
    std::fflush(stdout);
    // On the offscreen and minimal platforms no box is shown, and the text has already gone to
    // standard output.
    if (!Headless())
      QMessageBox(QMessageBox::Information, QString::fromUtf8(kApplicationTitle), Q(where), QMessageBox::Ok, this)
          .exec();
  });
}

void TfMain::PlaceStatusBar() {
  // Only during a run does the bar follow the shown page.
  QWidget* page = running_ ? pc->currentWidget() : tsMigrate;
  if (sb->parentWidget() == page) return;
  const QRect at = sb->geometry();
  // Reparenting keeps the saved geometry, so the bar stays at the bottom of whichever page holds
  // it.
  sb->setParent(page);
  sb->setGeometry(at);
}

void TfMain::Repaint(UiPart part) {
  // Only a full status bar repaint may move the bar; progress-only updates leave it where it
  // stands.
  if (part == UiPart::StatusBar) PlaceStatusBar();
  sb->RepaintFrom(ctx_.sb, part);
}

void TfMain::PumpMessages() {
  PlaceStatusBar();
  // The bar is placed and repainted before Qt handles waiting events, so a long step shows its
  // current state.
  sb->RepaintFrom(ctx_.sb, UiPart::StatusBar);
  QApplication::processEvents();
}

void TfMain::SetBusyCursor(bool busy) {
  // Qt stacks override cursors, so each call with true needs one matching call with false.
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void TfMain::ShowErrorBox(const std::string& text) {
  // A box nobody can see would wait for ever.
  if (wizard_.NobodyWatches()) {
    wizard_.ReportError(text);
    return;
  }
  // ErrorShown is told before exec blocks on the box.
  wizard_.ErrorShown(text);
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle), Q(text), QMessageBox::Ok,
                  this);
  box.exec();
}

void TfMain::ShellOpen(const std::string& file, const std::string& parameters) {
  LaunchDetached(file, parameters);
}

void TfMain::CloseWindow() {
  // The flag lets closeEvent through while running_ is set, and it is cleared again once close
  // returns.
  closingByProgram_ = true;
  close();
  closingByProgram_ = false;
}

bool TfMain::Headless() const {
  const QString platform = QGuiApplication::platformName();
  return platform == "offscreen" || platform == "minimal";
}

void TfMain::StopBySignal() {
  Guarded([this] { wizard_.StopBySignal(); });
  // When the stop has closed the window, isVisible is false, and the event loop ends with code 0.
  if (!isVisible()) QCoreApplication::exit(0);
}

}  // namespace kestrel
