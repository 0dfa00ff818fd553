// What each session holds apart: the user it began as and what its ALTER SESSION set.

#include <regex>

#include "StandinObjects.h"

namespace standin {

namespace {

sqlite3_int64 Count(const std::string& sql, const std::string& parameter) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(Db(), sql.c_str(), -1, &q, nullptr) != SQLITE_OK) return 0;
  sqlite3_bind_text(q, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
  const sqlite3_int64 n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : 0;
  sqlite3_finalize(q);
  return n;
}

}  // namespace

std::string SessionSetting(const SvcCtx* svc, const std::string& name) {
  const auto& settings = svc ? svc->settings : Global().sessionSettings;
  const auto found = settings.find(Upper(name));
  return found == settings.end() ? std::string() : found->second;
}

std::string SessionUser(const SvcCtx* svc) {
  return svc ? svc->user : Upper(Global().username);
}

std::string CurrentSchema(const SvcCtx* svc) {
  if (!svc) return Global().currentSchema.empty() ? Upper(Global().username) : Global().currentSchema;
  return svc->currentSchema.empty() ? svc->user : svc->currentSchema;
}

bool IsSysSession(const SvcCtx* svc) {
  return SessionUser(svc) == "SYS";
}

bool UserExists(const std::string& name) {
  // SYS and SYSTEM come with every database (Oracle Database Administrator's Guide, "About the
  // Database Administrator's Security and Privileges").
  if (name == "SYS" || name == "SYSTEM" || Global().accounts.contains(name) ||
      Global().madeUsers.contains(name))
    return true;
  return Count("SELECT count(*) FROM sqlite_master WHERE name = 'STANDIN_ACCOUNTS'", "") > 0 &&
         Count("SELECT count(*) FROM STANDIN_ACCOUNTS WHERE USERNAME = ?1", name) > 0;
}

// Oracle Database SQL Language Reference, ALTER SESSION: a parameter set there holds "until you
// disconnect" and for that session only; CURRENT_SCHEMA names a schema that must exist
// (Oracle Database Error Messages, ORA-01435: user does not exist).
sword AlterSession(SvcCtx* svc, const std::string& sql, Error* error) {
  static const std::regex setting(R"re(^ALTER\s+SESSION\s+SET\s+([A-Za-z_]+)\s*=\s*(?:'([^']*)'|"([^"]*)"|(\S+)))re",
                                  std::regex::icase);
  std::smatch m;
  if (!std::regex_search(sql, m, setting)) return OCI_SUCCESS;
  const std::string name = Upper(m[1]);
  std::string value = m[2].matched ? m[2].str() : m[3].matched ? m[3].str() : m[4].str();
  if (!value.empty() && value.back() == ';') value.pop_back();
  State& g = Global();
  if (name == "CURRENT_SCHEMA") {
    // A quoted name keeps its letter case, any other is upper case.
    const std::string schema = m[3].matched ? value : Upper(value);
    if (!UserExists(schema)) return Report(error, OCI_ERROR, 1435, "user does not exist");
    svc->currentSchema = schema;
    g.currentSchema = schema;
    g.record.currentSchema = g.currentSchema.c_str();
  }
  svc->settings[name] = value;
  g.sessionSettings[name] = value;
  return OCI_SUCCESS;
}

}  // namespace standin
