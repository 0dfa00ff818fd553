#pragma once
// The state the window (TfMain) shares with every step: its controls, components, run log,
// status bar and the small UI interface. The window owns one Context for the program run;
// tests build one on the test double.

#include <functional>
#include <string>

#include "db/MSConnection.h"
#include "db/OraQuery.h"
#include "db/OraScript.h"
#include "db/OraSession.h"
#include "db/VirtualTable.h"
#include "shell/Config.h"
#include "shell/Form.h"
#include "shell/ResumePolicy.h"
#include "shell/RunAccount.h"
#include "shell/RunLog.h"
#include "shell/RunStop.h"
#include "shell/StatusBar.h"
#include "shell/Ui.h"
#include "shell/UiRelay.h"

namespace kestrel {

struct Drivers {
  Driver* oracle = nullptr;     // orasORA
  Driver* sqlServer = nullptr;  // mscSQL
  Driver* catalogue = nullptr;  // mscMeta
};

class Context {
 public:
  // exeDir: the folder of the executable with a trailing "/".
  Context(Ui& ui, std::string exeDir, const std::string& localHostName, Clock clock = LocalNow);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  void SetDrivers(const Drivers& drivers);
  // The drivers last set, for components a step opens beside the window's own.
  Drivers drivers;

  // A stop asked for from another thread (a signal): the next row or statement boundary throws
  // RunStopped (before each statement of orasScript, at each row of msqQuery, at each repaint and
  // pump of the steps).
  StopRequest stop;
  // The window's Ui as the steps reach it (`ui`).
  UiRelay relay;
  Ui& ui;
  const std::string ExeDir;
  Config config = Config::Defaults();
  Form form;
  RunLog FLog;
  bool FScriptOK = false;
  StatusBar sb;
  // Copy Rows' account of every table, for the report.
  RunAccount account;
  // A table copied over several sessions has ended, with the rows its copy counted (the console
  // prints its line; with one session the status bar tells it).
  std::function<void(const std::string& table, long long rows, double seconds)> OnTableCopied;
  // A statement has kept the run waiting on Oracle for `seconds` (whole seconds, told once a
  // second from the first); `statement` is its start, on one line.
  std::function<void(const std::string& statement, long long seconds)> OnWaiting;
  // The run's progress file: what is done, what a resume leaves out.
  ResumePolicy resume;

  // Components
  OraSession orasORA;
  OraScript orasScript{orasORA};
  OraQuery orasqQuery{orasORA};
  OraQuery orasqTablespace{orasORA};
  MSConnection mscSQL;
  MSQuery msqQuery{mscSQL};
  MSConnection mscMeta;
  MSQuery msqMigrateTables{mscMeta};
  MSQuery msqMigrateTableStructures{mscMeta};
  MSQuery msqMigrateTableIndexes{mscMeta};
  MSQuery msqMigrateTableRIs{mscMeta};
  MSQuery msqMigrateSQLs{mscMeta};
  MSQuery msqMigrateSQLInterActives{mscMeta};
  VirtualTable vtMetaData{false};
  VirtualTable vtRI{true};

  // Shared operations
  // Replaces the script text of orasScript by `text` and executes it.
  void RunScript(const std::string& text);
  // Loads ExeDir + name into orasScript and executes it; throws when the file cannot be read.
  void RunScriptFile(const std::string& name);
  // Loads ExeDir + name into vtMetaData, which the caller has opened.
  void LoadSnapshot(const std::string& name);
  // How every step reads a snapshot: opens vtMetaData, LoadSnapshot(name), then sets the index
  // field names (the cursor stands on the first row of that order).
  void OpenSnapshot(const std::string& name, const std::string& indexFieldNames);
  // Closes vtMetaData (dropping its rows) and clears its index field names.
  void CloseSnapshot();
  // Commits the transaction of orasORA when one is open.
  void CommitIfInTransaction();

  // Error events of the Oracle components (bound in the constructor).
  void orasScriptBeforeExecute() { FScriptOK = true; }
  // In a resumed run, a statement not recorded whose object Oracle holds as the statement makes
  // it: recorded as done and left out. One that differs is dropped first and made again.
  bool DoneInOracle(const std::string& statement);
  void orasScriptError(const DatabaseError& error, const std::string& statement, ErrorAction& action);
  // Names the refused row by the current table's rowKey after the message.
  void orasqQueryPostError(DataSet& dataSet, const DatabaseError& error, DataAction& action);
  // An array that failed as a whole: one error entry; its rows wait in the current table's
  // account for Oracle's count (TableAccount::Unsettle).
  void orasqQueryArrayError(DataSet& dataSet, const DatabaseError& error, size_t rows);

  // Connection-state boxes and the tablespace list's display format (bound in the constructor).
  void mscSQLConnectStatus() { form.cbSQLOpen.SetChecked(mscSQL.Connected()); }
  void orasORAConnectChange(bool connected) { form.cbORAOpen.SetChecked(connected); }
  void orasqTablespaceAfterOpen(DataSet& dataSet);
};

}  // namespace kestrel
