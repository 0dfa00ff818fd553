#include "live/LiveServers.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "base/TextUtil.h"
#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"

namespace kestrel::live {

namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

// The key=value pairs of an ODBC connection string; a value in braces may hold ";" and "}}".
std::vector<std::pair<std::string, std::string>> SplitConnectionString(const std::string& s) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t i = 0;
  while (i < s.size()) {
    size_t eq = s.find('=', i);
    if (eq == std::string::npos) break;
    std::string key = Trim(s.substr(i, eq - i));
    std::string value;
    size_t j = eq + 1;
    if (j < s.size() && s[j] == '{') {
      for (++j; j < s.size(); ++j) {
        if (s[j] == '}') {
          if (j + 1 < s.size() && s[j + 1] == '}') {
            value += '}';
            ++j;
            continue;
          }
          ++j;
          break;
        }
        value += s[j];
      }
      j = s.find(';', j);
    } else {
      size_t end = s.find(';', j);
      value = s.substr(j, end == std::string::npos ? std::string::npos : end - j);
      j = end;
    }
    pairs.emplace_back(key, value);
    i = j == std::string::npos ? s.size() : j + 1;
  }
  return pairs;
}

}  // namespace

bool OracleTarget::sysdba() const {
  return LowerAscii(username) == "sys";
}

ConnectParams OracleTarget::Params() const {
  ConnectParams p;
  p.server = server;
  p.username = username;
  p.password = password;
  p.mode = sysdba() ? ConnectMode::SysDba : ConnectMode::Normal;
  p.loginTimeoutSeconds = 20;
  return p;
}

std::optional<SqlServerTarget> SqlServerFromEnv() {
  const char* v = Env("KESTREL_LIVE_SQLSERVER");
  if (v == nullptr) return std::nullopt;
  SqlServerTarget t;
  t.connectionString = v;
  std::string rest;
  for (const auto& [key, value] : SplitConnectionString(t.connectionString)) {
    const std::string k = LowerAscii(key);
    if (k == "server" || k == "servername")
      t.server = value;
    else if (k == "database")
      t.database = value;
    else if (k == "uid")
      t.username = value;
    else if (k == "pwd")
      t.password = value;
    else
      rest += key + "=" + (value.find_first_of(";{}") == std::string::npos ? value : "{" + value + "}") + ";";
  }
  if (t.server.empty() || t.database.empty() || t.username.empty())
    throw std::invalid_argument(
        "KESTREL_LIVE_SQLSERVER must name Server, Database, UID and PWD in its connection string");
  t.connectionTemplate = rest + "Server=$(server);Database=$(database);UID=$(username);PWD=$(password)";
  return t;
}

std::optional<OracleTarget> OracleFromEnv() {
  const char* v = Env("KESTREL_LIVE_ORACLE");
  if (v == nullptr) return std::nullopt;
  std::vector<std::string> parts;
  std::string s = v;
  for (size_t i = 0;;) {
    size_t semi = s.find(';', i);
    parts.push_back(s.substr(i, semi == std::string::npos ? std::string::npos : semi - i));
    if (semi == std::string::npos) break;
    i = semi + 1;
  }
  if (parts.size() < 3 || parts.size() > 4 || parts[0].empty() || parts[1].empty())
    throw std::invalid_argument("KESTREL_LIVE_ORACLE must be host:port:SID;user;password[;client library]");
  return OracleTarget{parts[0], parts[1], parts[2], parts.size() == 4 ? parts[3] : std::string()};
}

std::unique_ptr<Connection> ConnectSqlServer(const SqlServerTarget& t) {
  ConnectParams p;
  p.loginTimeoutSeconds = 20;
  return MakeOdbcDriver(t.connectionString)->Connect(p);
}

std::unique_ptr<Connection> ConnectOracle(const OracleTarget& t) {
  // The driver unloads nothing: keeping one for the process is enough.
  static std::unique_ptr<Driver> driver = MakeOciDriver(t.clientLibrary);
  return driver->Connect(t.Params());
}

}  // namespace kestrel::live
