#pragma once
// The window's controls as plain values, by their names in the window. The Qt window binds its
// widgets to these both ways and live; the steps read and write them here.

#include <functional>
#include <string>

namespace kestrel {

class CheckBox {
 public:
  CheckBox(std::string caption, bool checked) : caption_(std::move(caption)), checked_(checked) {}
  bool Checked() const { return checked_; }
  void SetChecked(bool v) {
    if (v == checked_) return;
    checked_ = v;
    if (OnChange) OnChange(v);
  }
  const std::string& Caption() const { return caption_; }
  std::function<void(bool)> OnChange;  // set by the window

 private:
  std::string caption_;
  bool checked_;
};

class TextField {
 public:
  explicit TextField(std::string text = {}) : text_(std::move(text)) {}
  const std::string& Text() const { return text_; }
  void SetText(const std::string& v) {
    if (v == text_) return;
    text_ = v;
    if (OnChange) OnChange(v);
  }
  std::function<void(const std::string&)> OnChange;  // set by the window

 private:
  std::string text_;
};

enum class Page { tsConnect = 0, tsCreate = 1, tsMigrate = 2, tsFinish = 3 };

// The page control `pc`: the page shown and which tabs are visible.
class PageControl {
 public:
  Page ActivePage() const { return active_; }
  // Changing the page fires OnChange (the window shows it; the wizard's pcChange runs).
  void SetActivePage(Page p) {
    if (p == active_) return;
    active_ = p;
    if (OnChange) OnChange(p);
  }
  bool TabVisible[4] = {true, true, true, true};
  std::function<void(Page)> OnChange;

 private:
  Page active_ = Page::tsConnect;
};

// Every control of the window whose value the program reads or writes, with its design-time value.
struct Form {
  explicit Form(const std::string& localHostName, const std::string& defaultOraPassword);

  PageControl pc;

  // Connect page
  CheckBox cbConnectSQL{"", true};
  TextField eSQLServer;
  TextField eSQLDatabase{"Mirotek55"};
  TextField eSQLUsername{"AD"};
  TextField eSQLPassword;
  CheckBox cbSQLOpen{"Open", false};
  CheckBox cbConnectORA{"", true};
  TextField eORAHost;
  TextField eORAPort{"1521"};
  TextField eORASID{"XE"};
  TextField eORAUsername{"sys"};
  TextField eORAPassword;
  CheckBox cbORAOpen{"Open", false};

  // Create page
  CheckBox cbCreateORAUser{"", true};
  TextField eORAUserUsername{"AD"};
  TextField eORAUserPassword;
  CheckBox cbORAUser{"Done", false};
  CheckBox cbCreateORAUserAll{"", true};
  CheckBox cbORAUserAll{"Done", false};
  CheckBox cbCreateORADatabase{"", true};
  TextField eORADatabaseName{"Mirotek55"};
  CheckBox cbORADatabase{"Done", false};
  TextField eORATablespace;

  // Migrate page
  CheckBox cbMigrateTablesCreateTables{"Create Tables", true};
  CheckBox cbMigrateTablesCreateTablesDone{"Done", false};
  CheckBox cbMigrateTablesCopyRows{"Copy Rows", true};
  CheckBox cbMigrateTablesCopyRowsDone{"Done", false};
  CheckBox cbMigrateTablesCreateIndexes{"Create Indexes", true};
  CheckBox cbMigrateTablesCreateIndexesDone{"Done", false};
  CheckBox cbMigrateTablesCreateRIs{"Create Foreigen Keys", true};
  CheckBox cbMigrateTablesCreateRIsDone{"Done", false};
  CheckBox cbMigrateProgramSupportObjects{"Supporting Objects", true};
  CheckBox cbMigrateProgramSupportObjectsDone{"Done", false};
  CheckBox cbMigrateProgramSQLObjects{"ORA Objects", true};
  CheckBox cbMigrateProgramSQLObjectsDone{"Done", false};
  CheckBox cbMigrateProgramSQLis{"ORA InterActives", true};
  CheckBox cbMigrateProgramSQLiDone{"Done", false};
  CheckBox cbMigrateValidation{"Validation", true};
  CheckBox cbMigrateValidationDone{"Done", false};
  CheckBox cbMigrateTessaronIni{"Tessaron.ini", true};
  CheckBox cbMigrateTessaronIniDone{"Done", false};
  TextField beMigrateTessaronIni{"C:\\Windows\\Tessaron.ini"};

  // Finish page
  CheckBox cbFinishTessaronExe{"TESSARON\u2122 5.5 ORA", true};
  CheckBox cbFinishTessaronExeDone{"Done", false};
  TextField beFinishTessaronExe{"C:\\Mirotek\\Tessaron55.ORA.exe"};
};

}  // namespace kestrel
