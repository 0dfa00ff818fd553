// The stand-in started as a server: accounts kept in the database, and the dictionary rows a
// freshly installed Oracle answers with (tablespaces with free space, ALL_USERS, SESSION_PRIVS).

#include <cstdlib>
#include <regex>

#include "StandinObjects.h"

namespace standin {

namespace {

constexpr long long kMiB = 1024 * 1024;

// Runs `sql` outside every session's transaction: a server's dictionary is no row a session can
// roll back.
void ExecDictionary(sqlite3* db, const std::string& sql) {
  State& g = Global();
  SvcCtx* const writer = g.writer;
  g.writer = nullptr;
  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  g.writer = writer;
}

bool Started(sqlite3* db) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'STANDIN_ACCOUNTS'", -1, &q, nullptr);
  const bool found = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return found;
}

// Oracle's unquoted identifier: a letter, then letters, digits, "_", "$" and "#".
bool PlainIdentifier(const std::string& name) {
  static const std::regex plain(R"([A-Za-z][A-Za-z0-9_$#]*)");
  return std::regex_match(name, plain);
}

}  // namespace

void StartServer(sqlite3* db, const std::string& sysPassword) {
  if (!Started(db)) {
    ExecDictionary(
        db,
        "CREATE TABLE STANDIN_ACCOUNTS (USERNAME TEXT PRIMARY KEY, PASSWORD TEXT, CREATED TEXT);"
        "CREATE VIEW ALL_USERS AS SELECT USERNAME, ROWID AS USER_ID, CREATED FROM STANDIN_ACCOUNTS;"
        "CREATE VIEW DBA_USERS AS SELECT USERNAME, ROWID AS USER_ID, CREATED, 'USERS' AS DEFAULT_TABLESPACE, "
        "'TEMP' AS TEMPORARY_TABLESPACE FROM STANDIN_ACCOUNTS;"
        "CREATE TABLE DBA_DATA_FILES (TABLESPACE_NAME, FILE_ID, BYTES, STATUS);"
        "CREATE TABLE DBA_FREE_SPACE (TABLESPACE_NAME, FILE_ID, BYTES);"
        "CREATE TABLE SESSION_PRIVS (PRIVILEGE);"
        "CREATE VIEW DBA_TABLESPACES AS SELECT DISTINCT TABLESPACE_NAME, 'ONLINE' AS STATUS FROM "
        "DBA_DATA_FILES;");
    const long long gib = 1024 * kMiB;
    ExecDictionary(db, "INSERT INTO DBA_DATA_FILES VALUES ('SYSTEM', 1, " + std::to_string(gib) +
                           ", 'AVAILABLE'), ('SYSAUX', 2, " + std::to_string(gib) +
                           ", 'AVAILABLE'), ('UNDOTBS1', 3, " + std::to_string(gib) +
                           ", 'AVAILABLE'), ('USERS', 4, " + std::to_string(8 * gib) +
                           ", 'AVAILABLE');"
                           "INSERT INTO DBA_FREE_SPACE VALUES ('SYSTEM', 1, " +
                           std::to_string(100 * kMiB) + "), ('USERS', 4, " + std::to_string(6 * gib) +
                           "), ('USERS', 4, " + std::to_string(gib) + ");");
    std::string privileges;
    for (const char* p :
         {"CREATE SESSION", "CREATE TABLE", "CREATE PROCEDURE", "CREATE TRIGGER", "CREATE SEQUENCE",
          "CREATE VIEW", "CREATE TYPE", "CREATE MATERIALIZED VIEW", "CREATE USER", "ALTER USER", "DROP USER",
          "GRANT ANY PRIVILEGE", "GRANT ANY ROLE", "SELECT ANY TABLE", "INSERT ANY TABLE", "UPDATE ANY TABLE",
          "DELETE ANY TABLE", "SELECT ANY DICTIONARY", "UNLIMITED TABLESPACE",
          // SYS, the account the sample logs on with, holds every ANY privilege.
          "CREATE ANY TABLE", "ALTER ANY TABLE", "DROP ANY TABLE", "CREATE ANY INDEX", "CREATE ANY SEQUENCE",
          "CREATE ANY PROCEDURE", "ALTER ANY PROCEDURE", "CREATE ANY TRIGGER", "CREATE ANY VIEW",
          "CREATE ANY TYPE", "ANALYZE ANY"})
      privileges += std::string(privileges.empty() ? "" : ", ") + "(" + TextLiteral(p) + ")";
    ExecDictionary(db, "INSERT INTO SESSION_PRIVS VALUES " + privileges);
  }
  ExecDictionary(db, "INSERT OR REPLACE INTO STANDIN_ACCOUNTS VALUES ('SYS', " + TextLiteral(sysPassword) +
                         ", datetime('now'))");
}

void StartServerFromEnvironment(sqlite3* db) {
  const char* sysPassword = std::getenv("KESTREL_STANDIN_SERVER");
  if (sysPassword && *sysPassword) StartServer(db, sysPassword);
}

bool ServerAccountMatches(const std::string& username, const std::string& password) {
  sqlite3* db = Db();
  if (!Started(db)) return false;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT PASSWORD FROM STANDIN_ACCOUNTS WHERE USERNAME = ?1", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, Upper(username).c_str(), -1, SQLITE_TRANSIENT);
  bool matches = false;
  if (sqlite3_step(q) == SQLITE_ROW) {
    const unsigned char* stored = sqlite3_column_text(q, 0);
    matches = stored && password == reinterpret_cast<const char*>(stored);
  }
  sqlite3_finalize(q);
  return matches;
}

// SQL Language Reference, "CREATE USER": a user name is an identifier no user or role has
// (ORA-01920, ORA-01935 for none), IDENTIFIED BY its password (ORA-00922, ORA-00988 otherwise);
// "DROP USER": a user that exists (ORA-01918).
sword ExecuteUserStatement(const std::string& sql, Error* error, bool& handled) {
  handled = false;
  sqlite3* db = Db();
  // A server not started knows the users it makes as schemas only: they cannot log on.
  const bool started = Started(db);
  static const std::regex create(R"(^CREATE\s+USER\s+(\S+)(?:\s+(\S+))?(.*)$)", std::regex::icase);
  static const std::regex identified(R"re(^\s*BY\s+"?([^\s"]*)"?)re", std::regex::icase);
  static const std::regex drop(R"re(^DROP\s+USER\s+"?([A-Za-z0-9_$#]+)"?(\s+CASCADE)?)re", std::regex::icase);
  std::smatch m;
  if (std::regex_search(sql, m, drop)) {
    handled = true;
    const std::string name = Upper(m[1]);
    if (name == "SYS") return Report(error, OCI_ERROR, 1031, "insufficient privileges");
    if (!UserExists(name)) return Report(error, OCI_ERROR, 1918, "user '" + name + "' does not exist");
    if (sword s = DropUserObjects(name, m[2].matched, error); s != OCI_SUCCESS) return s;
    Global().madeUsers.erase(name);
    if (started) ExecDictionary(db, "DELETE FROM STANDIN_ACCOUNTS WHERE USERNAME = " + TextLiteral(name));
    return OCI_SUCCESS;
  }
  if (!std::regex_search(sql, m, create)) return OCI_SUCCESS;
  handled = true;
  std::string name = m[1];
  const bool quoted = name.size() >= 2 && name.front() == '"' && name.back() == '"';
  if (quoted) name = name.substr(1, name.size() - 2);
  if (!quoted && !PlainIdentifier(name)) return Report(error, OCI_ERROR, 1935, "missing user or role name");
  if (sword s = CheckName(name, NameKind::Plain, error); s != OCI_SUCCESS) return s;
  if (!m[2].matched || Upper(m[2]) != "IDENTIFIED")
    return Report(error, OCI_ERROR, 922, "missing or invalid option");
  const std::string rest = m[3];
  std::smatch by;
  if (!std::regex_search(rest, by, identified))
    return Report(error, OCI_ERROR, 988, "missing or invalid password(s)");
  if (!quoted) name = Upper(name);
  if (!started) {
    Global().madeUsers.insert(name);
    return OCI_SUCCESS;
  }
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM STANDIN_ACCOUNTS WHERE USERNAME = ?1", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  const bool exists = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  if (exists)
    return Report(error, OCI_ERROR, 1920,
                  "user name '" + name + "' conflicts with another user or role name");
  ExecDictionary(db, "INSERT INTO STANDIN_ACCOUNTS VALUES (" + TextLiteral(name) + ", " + TextLiteral(by[1]) +
                         ", datetime('now'))");
  return OCI_SUCCESS;
}

}  // namespace standin

extern "C" void OciStandin_StartServer(const char* sysPassword) {
  auto lock = std::unique_lock<std::mutex>(standin::Global().mutex);
  standin::StartServer(standin::Db(), sysPassword ? sysPassword : "");
}
