/*
 * Builds the program's Config. Defaults fills it from the platform's defaults and the build's
 * KESTREL_CATALOGUE_* macros. Read starts from those defaults and lets each key present in the
 * settings file replace its value.
 */
#include "shell/Config.h"

#include "base/PlatformDefaults.h"
#include "base/TextUtil.h"
#include "shell/CopySessionsSetting.h"
#include "shell/IniFile.h"

namespace kestrel {

Config Config::Defaults() {
  Config c;
  c.sqlServerConnectionTemplate = DefaultSqlServerConnectionTemplate();
  c.oracleClientLibrary = DefaultOracleClientLibrary();
  c.catalogueServer = KESTREL_CATALOGUE_SERVER;
  c.catalogueDatabase = KESTREL_CATALOGUE_DATABASE;
  c.catalogueUsername = KESTREL_CATALOGUE_USERNAME;
  c.cataloguePassword = KESTREL_CATALOGUE_PASSWORD;
  c.catalogueConnectionTemplate = KESTREL_CATALOGUE_CONNECTION;
  // An empty build template makes the catalogue reuse the SQL Server template.
  if (c.catalogueConnectionTemplate.empty()) c.catalogueConnectionTemplate = c.sqlServerConnectionTemplate;
  return c;
}

Config Config::Read(const IniFile& ini) {
  Config c = Defaults();
  c.sqlServerConnectionTemplate =
      ini.ReadString("SQLServer", "ConnectionString", c.sqlServerConnectionTemplate);
  c.oracleClientLibrary = ini.ReadString("Oracle", "ClientLibrary", c.oracleClientLibrary);
  c.catalogueServer = ini.ReadString("Catalogue", "Server", c.catalogueServer);
  c.catalogueDatabase = ini.ReadString("Catalogue", "Database", c.catalogueDatabase);
  c.catalogueUsername = ini.ReadString("Catalogue", "Username", c.catalogueUsername);
  c.cataloguePassword = ini.ReadString("Catalogue", "Password", c.cataloguePassword);
  c.copySessions = ReadCopySessions(ini);
  // The fallback is worked out again from the SQL Server template just read, not taken from
  // Defaults. A [SQLServer] ConnectionString in the file therefore also reaches the catalogue when
  // neither [Catalogue] ConnectionString nor the build gives one.
  std::string built = KESTREL_CATALOGUE_CONNECTION;
  c.catalogueConnectionTemplate =
      ini.ReadString("Catalogue", "ConnectionString", built.empty() ? c.sqlServerConnectionTemplate : built);
  // The value is trimmed first, so " 0 " turns the check off, while "no" or "" keeps it.
  c.verifyContent = Trim(ini.ReadString("Migrate", "VerifyContent", "1")) != "0";
  return c;
}

}  // namespace kestrel
