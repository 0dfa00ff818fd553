#include "base/PlatformDefaults.h"

namespace kestrel {

const char* DefaultOracleClientLibrary() {
  return "oci.dll";
}

std::vector<std::string> OracleClientLibraryCandidates(const std::string& path) {
  return {path};
}

const char* DefaultSqlServerConnectionTemplate() {
  // Microsoft's driver encrypts and checks the server's certificate by default; MARS lets a second
  // statement (a query's row count) run while a result is still being read on the connection.
  return "Driver={ODBC Driver 18 for SQL Server};Server=$(server);Database=$(database);UID=$(username);"
         "PWD=$(password);Encrypt=yes;MARS_Connection=yes";
}

}  // namespace kestrel
