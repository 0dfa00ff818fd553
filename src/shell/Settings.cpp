#include "shell/Settings.h"

#include <optional>

namespace kestrel {

namespace {

struct Key {
  const char* section;
  const char* name;
  CheckBox Form::*box = nullptr;    // a boolean key, or
  TextField Form::*text = nullptr;  // a string key
};

// The order is the file's order: a first write lays the file out as it goes. The path key
// FinishTessaronExe of [Migrate] comes after [Finish] was created and is appended to [Migrate].
const Key kKeys[] = {
    {"Connect", "ConnectSQL", &Form::cbConnectSQL},
    {"Connect", "ConnectORA", &Form::cbConnectORA},
    {"Connect", "SQLServer", nullptr, &Form::eSQLServer},
    {"Connect", "SQLDatabase", nullptr, &Form::eSQLDatabase},
    {"Connect", "SQLUsername", nullptr, &Form::eSQLUsername},
    {"Connect", "SQLPassword", nullptr, &Form::eSQLPassword},
    {"Connect", "ORAHost", nullptr, &Form::eORAHost},
    {"Connect", "ORAPort", nullptr, &Form::eORAPort},
    {"Connect", "ORASID", nullptr, &Form::eORASID},
    {"Connect", "ORAUsername", nullptr, &Form::eORAUsername},
    {"Connect", "ORAPassword", nullptr, &Form::eORAPassword},
    {"Create", "CreateORAUser", &Form::cbCreateORAUser},
    {"Create", "CreateORAUserAll", &Form::cbCreateORAUserAll},
    {"Create", "CreateORADatabase", &Form::cbCreateORADatabase},
    {"Create", "ORAUserUsername", nullptr, &Form::eORAUserUsername},
    {"Create", "ORAUserPassword", nullptr, &Form::eORAUserPassword},
    {"Create", "eORADatabaseName", nullptr, &Form::eORADatabaseName},
    {"Migrate", "MigrateTablesCreateTables", &Form::cbMigrateTablesCreateTables},
    {"Migrate", "MigrateTablesCopyRows", &Form::cbMigrateTablesCopyRows},
    {"Migrate", "MigrateTablesCreateIndexes", &Form::cbMigrateTablesCreateIndexes},
    {"Migrate", "MigrateTablesCreateRIs", &Form::cbMigrateTablesCreateRIs},
    {"Migrate", "MigrateProgramSupportObjects", &Form::cbMigrateProgramSupportObjects},
    {"Migrate", "MigrateProgramSQLObjects", &Form::cbMigrateProgramSQLObjects},
    {"Migrate", "MigrateProgramSQLis", &Form::cbMigrateProgramSQLis},
    {"Migrate", "MigrateValidation", &Form::cbMigrateValidation},
    {"Migrate", "MigrateTessaronIni", &Form::cbMigrateTessaronIni},
    {"Migrate", "MigrateTessaronIniText", nullptr, &Form::beMigrateTessaronIni},
    {"Finish", "FinishTessaronExe", &Form::cbFinishTessaronExe},
    {"Migrate", "FinishTessaronExe", nullptr, &Form::beFinishTessaronExe},
};

}  // namespace

void LoadSettings(const IniFile& ini, Form& form) {
  for (const Key& k : kKeys) {
    if (k.box) {
      CheckBox& box = form.*k.box;
      box.SetChecked(ini.ReadBool(k.section, k.name, box.Checked()));
    } else {
      TextField& field = form.*k.text;
      field.SetText(ini.ReadString(k.section, k.name, field.Text()));
    }
  }
}

void SaveSettings(IniFile& ini, const Form& form) {
  SaveSettings(ini, SettingValues(form));
}

std::vector<SettingValue> SettingValues(const Form& form) {
  std::vector<SettingValue> values;
  for (const Key& k : kKeys)
    values.push_back(
        {k.section, k.name, k.box ? ((form.*k.box).Checked() ? "1" : "0") : (form.*k.text).Text()});
  return values;
}

void SaveSettings(IniFile& ini, const std::vector<SettingValue>& values) {
  ini.WriteStrings(values);
}

const std::vector<std::string>& KnownSections() {
  static const std::vector<std::string> sections{"Connect",   "Create", "Migrate",   "Finish",
                                                 "SQLServer", "Oracle", "Catalogue", "Derivation"};
  return sections;
}

std::vector<SettingValue> UnclearStepBoxes(const IniFile& ini) {
  std::vector<SettingValue> unclear;
  for (const Key& k : kKeys) {
    if (!k.box) continue;
    std::optional<std::string> v = ini.Find(k.section, k.name);
    long n;
    if (v && !ParseInteger(*v, n)) unclear.push_back({k.section, k.name, *v});
  }
  return unclear;
}

}  // namespace kestrel
