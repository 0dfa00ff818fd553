#pragma once
// Settings beyond the window's 29 keys: read from extra sections of the same settings file,
// never written back. Defaults come from the build.

#include <string>

namespace kestrel {

class IniFile;

struct Config {
  // [SQLServer] ConnectionString: ODBC connection-string template of mscSQL, with the
  // placeholders $(server) $(database) $(username) $(password) (values escaped by ODBC's rules).
  std::string sqlServerConnectionTemplate;
  // [Oracle] ClientLibrary: path or name of the Oracle client library to load.
  std::string oracleClientLibrary;
  // [Catalogue] Server, Database, Username, Password, ConnectionString (template as above).
  std::string catalogueServer;
  std::string catalogueDatabase;
  std::string catalogueUsername;
  std::string cataloguePassword;
  std::string catalogueConnectionTemplate;
  // [Migrate] CopySessions: pairs of connections Copy Rows copies over at once (1: the step's own).
  int copySessions = 4;
  // Rows a table must hold, at the least, to be copied in key ranges by several sessions (the
  // build's value; not a key of the file).
  int copyPartMinRows = 100000;
  // [Migrate] VerifyContent: "1" (the default) or "0". On, Copy Rows compares each table's content
  // in Oracle with its source after the count check. Only "0" turns it off, so a mistyped value
  // keeps the check.
  bool verifyContent = true;

  // The build's defaults.
  static Config Defaults();
  // The build's defaults, each replaced by its key of the settings file when that is present.
  // The catalogue's connection string, when neither the file nor the build gives one, follows
  // the SQL Server one.
  static Config Read(const IniFile& ini);
};

}  // namespace kestrel
