// What CREATE USER and GRANT name must exist: a tablespace, a grantee.

#include <regex>
#include <set>

#include "StandinObjects.h"

namespace standin {

namespace {

bool Found(const std::string& sql, const std::string& value) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(Db(), sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
    sqlite3_finalize(q);
    return false;
  }
  sqlite3_bind_text(q, 1, value.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return found;
}

// A name as Oracle keeps it: upper case unless quoted.
std::string Kept(const std::string& name) {
  return name.size() >= 2 && name.front() == '"' && name.back() == '"' ? name.substr(1, name.size() - 2)
                                                                       : Upper(name);
}

// SQL Language Reference, "CREATE USER": DEFAULT TABLESPACE and TEMPORARY TABLESPACE name
// tablespaces of the database; Error Messages, ORA-00959: "tablespace 'string' does not exist".
sword CheckTablespaces(const std::string& sql, Error* error) {
  static const std::regex tablespace(R"re(\b(DEFAULT|TEMPORARY)\s+TABLESPACE\s+("[^"]+"|[A-Za-z0-9_$#]+))re",
                                     std::regex::icase);
  for (auto it = std::sregex_iterator(sql.begin(), sql.end(), tablespace); it != std::sregex_iterator(); ++it) {
    const std::string name = Kept((*it)[2]);
    if (sword s = CheckName(name, NameKind::Tablespace, error); s != OCI_SUCCESS) return s;
    // Temporary tablespaces have temp files, not data files: TEMP is the one a fresh database has.
    const bool temporary = Upper((*it)[1]) == "TEMPORARY";
    if ((temporary && name == "TEMP") ||
        Found("SELECT 1 FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = ?1", name))
      continue;
    return Report(error, OCI_ERROR, 959, "tablespace '" + name + "' does not exist");
  }
  return OCI_SUCCESS;
}

// Roles a fresh database has (Database Security Guide, "Predefined Roles in an Oracle Database
// Installation"), and PUBLIC.
bool PredefinedRole(const std::string& name) {
  static const std::set<std::string> roles = {
      "PUBLIC", "CONNECT", "RESOURCE", "DBA", "SELECT_CATALOG_ROLE", "EXECUTE_CATALOG_ROLE",
      "EXP_FULL_DATABASE", "IMP_FULL_DATABASE", "DATAPUMP_EXP_FULL_DATABASE", "DATAPUMP_IMP_FULL_DATABASE",
      "AQ_ADMINISTRATOR_ROLE", "AQ_USER_ROLE", "SCHEDULER_ADMIN", "RECOVERY_CATALOG_OWNER"};
  return roles.contains(name);
}

// SQL Language Reference, "GRANT": each grantee is a user, a role or PUBLIC; Error Messages,
// ORA-01917: "user or role 'string' does not exist".
sword CheckGrantees(const std::string& sql, Error* error) {
  static const std::regex to(R"re(\bTO\s+(.*?)(\s+WITH\s+(ADMIN|GRANT|HIERARCHY)\s+OPTION|\s+CONTAINER\s*=.*)?\s*;?\s*$)re",
                             std::regex::icase);
  std::smatch m;
  if (!std::regex_search(sql, m, to)) return OCI_SUCCESS;
  const std::string list = m[1];
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = list.find(',', start);
    std::string grantee = Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // "TO name IDENTIFIED BY password" made a user on old releases; its first word is the grantee.
    if (const size_t blank = grantee.find_first_of(" \t\r\n"); blank != std::string::npos)
      grantee.resize(blank);
    const std::string name = Kept(grantee);
    const bool known = PredefinedRole(name) || Global().accounts.contains(name) ||
                       Found("SELECT 1 FROM STANDIN_ACCOUNTS WHERE USERNAME = ?1", name);
    if (!known) return Report(error, OCI_ERROR, 1917, "user or role '" + name + "' does not exist");
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return OCI_SUCCESS;
}

}  // namespace

sword CheckAccountStatement(const std::string& sql, Error* error) {
  static const std::regex createUser(R"(^\s*CREATE\s+USER\b)", std::regex::icase);
  static const std::regex grant(R"(^\s*GRANT\b)", std::regex::icase);
  // A stand-in never started as a server keeps no accounts or tablespaces to check against.
  if (!Found("SELECT 1 FROM sqlite_master WHERE name = ?1", "STANDIN_ACCOUNTS")) return OCI_SUCCESS;
  if (std::regex_search(sql, createUser)) return CheckTablespaces(sql, error);
  if (std::regex_search(sql, grant)) return CheckGrantees(sql, error);
  return OCI_SUCCESS;
}

}  // namespace standin
