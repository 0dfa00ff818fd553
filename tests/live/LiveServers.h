#pragma once
// The real servers the live suite runs against, named by environment variables; a test whose
// server is not named is skipped (never passed).
//
//   KESTREL_LIVE_SQLSERVER  an ODBC connection string that logs on to a scratch database, e.g.
//                           Driver=FreeTDS;Server=sql1;Port=1433;Database=kestrel_live;UID=kestrel;
//                           PWD=secret;TDS_Version=7.4;ClientCharset=UTF-8
//                           (the account creates and drops tables there, and logins for the
//                           wrong-password test: sysadmin or securityadmin plus db_owner)
//   KESTREL_LIVE_ORACLE     host:port:SID;user;password[;client library]
//                           e.g. ora1:1521:ORCL;sys;secret;/opt/instantclient_21_12/libclntsh.so
//                           The user "sys" logs on as SYSDBA, as the wizard does; the account
//                           creates and drops users (the tests' own, named KESTREL_LIVE_*).

#include <memory>
#include <optional>
#include <string>

#include "db/Driver.h"

namespace kestrel::live {

struct SqlServerTarget {
  std::string connectionString;  // as given
  // The same string with Server, Database, UID and PWD made placeholders, for the Connect step.
  std::string connectionTemplate;
  std::string server, database, username, password;
};

struct OracleTarget {
  std::string server;  // host:port:SID
  std::string username, password;
  std::string clientLibrary;  // empty: libclntsh.so
  bool sysdba() const;
  ConnectParams Params() const;
};

// The targets named by the environment; nothing when the variable is not set. Throws
// std::invalid_argument naming the variable when it is set but malformed.
std::optional<SqlServerTarget> SqlServerFromEnv();
std::optional<OracleTarget> OracleFromEnv();

std::unique_ptr<Connection> ConnectSqlServer(const SqlServerTarget& t);
std::unique_ptr<Connection> ConnectOracle(const OracleTarget& t);

}  // namespace kestrel::live

// In a test body: skips the test unless the server is named, else binds it to `var`.
#define KESTREL_LIVE_SQLSERVER_OR_SKIP(var)                           \
  auto var##Opt = ::kestrel::live::SqlServerFromEnv();                \
  if (!var##Opt) GTEST_SKIP() << "KESTREL_LIVE_SQLSERVER is not set"; \
  const ::kestrel::live::SqlServerTarget& var = *var##Opt
#define KESTREL_LIVE_ORACLE_OR_SKIP(var)                           \
  auto var##Opt = ::kestrel::live::OracleFromEnv();                \
  if (!var##Opt) GTEST_SKIP() << "KESTREL_LIVE_ORACLE is not set"; \
  const ::kestrel::live::OracleTarget& var = *var##Opt
