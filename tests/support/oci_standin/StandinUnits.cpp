// Stored program units and anonymous blocks. A unit's body is not run: it is kept in the
// dictionary, VALID when every object it names exists and INVALID otherwise, as Oracle's
// dependency tracking shows it. An anonymous block made of SQL statements, calls and
// EXECUTE IMMEDIATE of a literal runs statement by statement.

#include <fmt/format.h>

#include <cctype>
#include <cstring>
#include <regex>
#include <set>

#include "StandinObjects.h"

namespace standin {

namespace {

struct Unit {
  std::string name, type, source;  // type as USER_OBJECTS.OBJECT_TYPE gives it
};

struct CompileError {
  std::string text;
};

bool Row(const std::string& sql, const std::vector<std::string>& args) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), sql.c_str(), -1, &q, nullptr);
  for (int i = 0; const std::string& a : args) sqlite3_bind_text(q, ++i, a.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return found;
}

bool UnitValid(const std::string& name) {
  return Row("SELECT 1 FROM STANDIN_UNITS WHERE NAME = ?1 AND STATUS = 'VALID' AND TYPE NOT LIKE '% BODY'", {name});
}

bool UnitExists(const std::string& name) {
  return Row("SELECT 1 FROM STANDIN_UNITS WHERE NAME = ?1", {name});
}

bool TableOrView(const std::string& name) {
  return Row("SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE AND type IN ('table', 'view')", {name});
}

// Packages every schema has.
bool BuiltIn(const std::string& name) {
  return name.starts_with("DBMS_") || name.starts_with("UTL_") || name == "SYS" || name == "STANDARD" ||
         name == "RAISE_APPLICATION_ERROR" || name == "OWA" || name == "HTP";
}

// The text with quoted literals and comments blanked out, so that no word inside them is read.
std::string Code(const std::string& upper) {
  std::string out = upper;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\'') {
      size_t j = i + 1;
      while (j < out.size() && !(out[j] == '\'' && (j + 1 >= out.size() || out[j + 1] != '\''))) j += out[j] == '\'' ? 2 : 1;
      for (size_t k = i + 1; k < j && k < out.size(); ++k) out[k] = ' ';
      i = j;
    } else if (out.compare(i, 2, "--") == 0) {
      for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
    } else if (out.compare(i, 2, "/*") == 0) {
      const size_t end = out.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? out.size() : end + 2;
      for (; i < stop; ++i) out[i] = ' ';
    }
  }
  return out;
}

// Whether the text (upper case, literals blanked) ends in "END;" or "END name;", a "/" after it allowed.
bool EndsWithEnd(const std::string& code, size_t* endAt = nullptr) {
  size_t e = code.size();
  auto skipSpace = [&] {
    while (e > 0 && std::isspace(static_cast<unsigned char>(code[e - 1]))) --e;
  };
  skipSpace();
  if (e > 0 && code[e - 1] == '/') --e;
  skipSpace();
  if (e == 0 || code[e - 1] != ';') return false;
  --e;
  skipSpace();
  auto word = [&] {
    const size_t stop = e;
    while (e > 0 && (std::isalnum(static_cast<unsigned char>(code[e - 1])) || std::strchr("_$#", code[e - 1]))) --e;
    return code.substr(e, stop - e);
  };
  std::string last = word();
  if (last != "END") {
    skipSpace();
    last = word();
  }
  if (endAt) *endAt = e;
  return last == "END" && (e == 0 || !std::isalnum(static_cast<unsigned char>(code[e - 1])));
}

// What a unit's text names and needs: the tables of its SQL, the units and sequences it calls.
std::vector<CompileError> Check(const Unit& unit) {
  std::vector<CompileError> errors;
  const std::string code = Code(Upper(unit.source));
  const bool typeHeader = unit.type == "TYPE";
  if (!typeHeader && unit.type != "VIEW" && !EndsWithEnd(code))
    errors.push_back({"PLS-00103: Encountered the symbol \"end-of-file\""});
  // A body compiles only against the package or type it belongs to.
  if (unit.type.ends_with(" BODY")) {
    const std::string owner = unit.type.substr(0, unit.type.size() - 5);
    if (!Row("SELECT 1 FROM STANDIN_UNITS WHERE NAME = ?1 AND TYPE = ?2", {unit.name, owner}))
      errors.push_back({"PLS-00304: cannot compile body of '" + unit.name + "' without its declaration"});
  }
  if (typeHeader) return errors;
  std::set<std::string> local{unit.name};
  static const std::regex declared(R"(\b(?:PROCEDURE|FUNCTION|CURSOR|TYPE)\s+([A-Z][A-Z0-9_$#]*))");
  static const std::regex assigned(R"(\b([A-Z][A-Z0-9_$#]*)\s*(?:\([^;]*?\))?\s*:=)");
  // Variables and constants ("name type ...;" opening a declaration), parameters and loop indexes:
  // a statement never opens with two names, so this takes no call for a declaration.
  static const std::regex variable(R"((?:;|\bIS|\bAS|\bDECLARE)\s+([A-Z][A-Z0-9_$#]*)\s+[A-Z])");
  static const std::regex parameter(R"([(,]\s*([A-Z][A-Z0-9_$#]*)\s+(?:IN\s+|OUT\s+|NOCOPY\s+)*[A-Z])");
  static const std::regex index(R"(\bFOR\s+([A-Z][A-Z0-9_$#]*)\s+IN\b)");
  for (const std::regex* r : {&declared, &assigned, &variable, &parameter, &index})
    for (std::sregex_iterator i(code.begin(), code.end(), *r), end; i != end; ++i) local.insert((*i)[1]);
  std::set<std::string> reported;
  static const std::regex table(
      R"(\b(?:FROM|JOIN|INSERT\s+INTO|MERGE\s+INTO|UPDATE|DELETE\s+FROM|DELETE)\s+([A-Z][A-Z0-9_$#]*)(?:\s*\.\s*([A-Z][A-Z0-9_$#]*))?)");
  // Words after UPDATE or DELETE in a trigger's event or a cursor's FOR UPDATE, and the like.
  static const std::set<std::string> notTables{"TABLE", "SET",  "THE", "ONLY",   "LATERAL", "DUAL",
                                               "ON",    "OF",   "OR",  "NOWAIT", "SKIP",    "WAIT"};
  for (std::sregex_iterator i(code.begin(), code.end(), table), end; i != end; ++i) {
    const std::string name = (*i)[2].matched ? std::string((*i)[2]) : std::string((*i)[1]);
    if (notTables.contains(name) || local.contains(name) || TableOrView(name) || !reported.insert(name).second)
      continue;
    errors.push_back({"PL/SQL: ORA-00942: table or view does not exist (" + name + ")"});
  }
  static const std::regex sequence(R"(\b([A-Z][A-Z0-9_$#]*)\s*\.\s*(?:NEXTVAL|CURRVAL)\b)");
  for (std::sregex_iterator i(code.begin(), code.end(), sequence), end; i != end; ++i)
    if (!IsSequence((*i)[1]) && reported.insert((*i)[1]).second)
      errors.push_back({"PL/SQL: ORA-02289: sequence does not exist (" + std::string((*i)[1]) + ")"});
  // A call: a name (or package.name) opening a statement, followed by ";" or "(".
  static const std::regex call(R"((?:^|;|\bBEGIN|\bTHEN|\bELSE|\bLOOP|\bIS|\bAS)\s+([A-Z][A-Z0-9_$#]*)(?:\s*\.\s*[A-Z][A-Z0-9_$#]*)?(?=\s*[;(]))");
  static const std::set<std::string> keywords{
      "NULL",   "COMMIT", "ROLLBACK", "RAISE",  "RETURN", "EXIT",    "CONTINUE", "GOTO",    "BEGIN", "END",
      "IF",     "ELSE",   "ELSIF",    "LOOP",   "FOR",    "WHILE",   "OPEN",     "FETCH",   "CLOSE", "SAVEPOINT",
      "SET",    "LOCK",   "EXECUTE",  "CASE",   "WHEN",   "THEN",    "DECLARE",  "SELECT",  "INSERT", "UPDATE",
      "DELETE", "MERGE",  "PRAGMA",   "EXCEPTION", "PIPE", "FORALL", "WITH",     "TABLE",   "VARRAY", "OBJECT",
      "RECORD", "REF",    "PROCEDURE", "FUNCTION", "CURSOR", "TYPE",  "SUBTYPE"};
  for (std::sregex_iterator i(code.begin(), code.end(), call), end; i != end; ++i) {
    const std::string name = (*i)[1];
    if (keywords.contains(name) || local.contains(name) || BuiltIn(name) || UnitValid(name) ||
        !reported.insert(name).second)
      continue;
    errors.push_back({UnitExists(name) ? "PLS-00905: object " + name + " is invalid"
                                       : "PLS-00201: identifier '" + name + "' must be declared"});
  }
  return errors;
}

// Compiles `unit` again: its status and errors follow what it names now.
bool Compile(const Unit& unit) {
  std::vector<CompileError> errors;
  if (unit.type == "VIEW") {
    sqlite3_stmt* q = nullptr;
    const bool ok = sqlite3_prepare_v2(Db(), ("SELECT * FROM \"" + unit.name + "\"").c_str(), -1, &q, nullptr) ==
                    SQLITE_OK;
    sqlite3_finalize(q);
    if (!ok) errors.push_back({"ORA-00942: table or view does not exist"});
  } else {
    errors = Check(unit);
  }
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "DELETE FROM STANDIN_ERRORS WHERE NAME = ?1 AND TYPE = ?2", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, unit.name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 2, unit.type.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(q);
  sqlite3_finalize(q);
  sqlite3_prepare_v2(Db(), "INSERT INTO STANDIN_ERRORS VALUES (?1, ?2, ?3, 1, 1, ?4)", -1, &q, nullptr);
  for (int n = 0; const CompileError& e : errors) {
    sqlite3_reset(q);
    sqlite3_bind_text(q, 1, unit.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 2, unit.type.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(q, 3, ++n);
    sqlite3_bind_text(q, 4, e.text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(q);
  }
  sqlite3_finalize(q);
  sqlite3_prepare_v2(Db(), "UPDATE STANDIN_UNITS SET STATUS = ?3 WHERE NAME = ?1 AND TYPE = ?2", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, unit.name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 2, unit.type.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 3, errors.empty() ? "VALID" : "INVALID", -1, SQLITE_STATIC);
  sqlite3_step(q);
  sqlite3_finalize(q);
  return errors.empty();
}

std::vector<Unit> Units(const char* where) {
  std::vector<Unit> units;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), (std::string("SELECT NAME, TYPE, SOURCE FROM STANDIN_UNITS ") + where).c_str(), -1, &q,
                     nullptr);
  while (sqlite3_step(q) == SQLITE_ROW) {
    Unit u;
    u.name = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    u.type = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
    u.source = reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
    units.push_back(std::move(u));
  }
  sqlite3_finalize(q);
  return units;
}

// Every invalid unit compiled again until no more of them become valid, as
// DBMS_UTILITY.COMPILE_SCHEMA does.
void CompileSchema() {
  for (bool progress = true; progress;) {
    progress = false;
    for (const Unit& u : Units("WHERE STATUS = 'INVALID' ORDER BY TYPE")) progress |= Compile(u);
  }
}

// SQL Language Reference, "CREATE TYPE" (OR REPLACE) and "DROP TYPE": a type that tables or other
// types depend on cannot be replaced or dropped, "ORA-02303: cannot drop or replace a type with
// type or table dependents"; FORCE passes over the types that depend on it, never over a table.
bool TypeHasDependents(const std::string& name, bool force) {
  const std::regex word("\\b" + std::regex_replace(name, std::regex(R"([$])"), "\\$$") + "\\b");
  if (!force)
    for (const Unit& other : Units("WHERE TYPE = 'TYPE'"))
      if (other.name != name && std::regex_search(Code(Upper(other.source)), word)) return true;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(),
                     "SELECT 1 FROM sqlite_master AS t, pragma_table_info(t.name) AS c WHERE t.type = 'table' "
                     "AND upper(c.type) = ?1 LIMIT 1",
                     -1, &q, nullptr);
  sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  const bool table = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return table;
}

sword Keep(SvcCtx* svc, const Unit& unit, bool replace, const std::string& sql, Error* error) {
  Commit(svc, error);
  const bool exists = Row("SELECT 1 FROM STANDIN_UNITS WHERE NAME = ?1 AND TYPE = ?2", {unit.name, unit.type});
  if (exists && !replace) return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
  static const std::regex forced(R"(\bFORCE\s+(AS|IS|UNDER)\b)");
  if (exists && unit.type == "TYPE" && TypeHasDependents(unit.name, std::regex_search(Upper(sql), forced)))
    return Report(error, OCI_ERROR, 2303, "cannot drop or replace a type with type or table dependents");
  if (!exists && unit.type.find("BODY") == std::string::npos &&
      (TableOrView(unit.name) || IsSequence(unit.name) || UnitExists(unit.name)))
    return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
  if (unit.type == "TRIGGER") {
    // A trigger on a table that does not exist is refused, not kept.
    static const std::regex on(R"(\bON\s+("[^"]+"|[A-Z0-9_$#.]+))");
    std::smatch m;
    const std::string code = Code(Upper(sql));
    if (std::regex_search(code, m, on) && !TableOrView(Unquoted(m[1])))
      return Report(error, OCI_ERROR, 942, "table or view does not exist");
  }
  if (unit.type == "VIEW") {
    static const std::regex body(R"(^CREATE\s+(?:OR\s+REPLACE\s+)?(?:(?:NO\s*)?FORCE\s+)?VIEW\s+("[^"]+"|[A-Za-z0-9_$#.]+)\s*([\s\S]*?)\s*;?\s*$)",
                                 std::regex::icase);
    std::smatch m;
    if (!std::regex_match(sql, m, body)) return Report(error, OCI_ERROR, 900, "invalid SQL statement");
    const bool force = std::regex_search(Upper(sql), std::regex(R"(^CREATE\s+(OR\s+REPLACE\s+)?FORCE\s)"));
    sqlite3_exec(Db(), ("DROP VIEW IF EXISTS \"" + unit.name + "\"").c_str(), nullptr, nullptr, nullptr);
    char* message = nullptr;
    const std::string create = "CREATE VIEW \"" + unit.name + "\" " + RewriteExpressions(m[2]);
    if (sqlite3_exec(Db(), create.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      sqlite3_free(message);
      return Report(error, OCI_ERROR, 900, "invalid SQL statement");
    }
    sqlite3_stmt* q = nullptr;
    const bool usable = sqlite3_prepare_v2(Db(), ("SELECT * FROM \"" + unit.name + "\"").c_str(), -1, &q, nullptr) ==
                        SQLITE_OK;
    sqlite3_finalize(q);
    if (!usable && !force) {
      sqlite3_exec(Db(), ("DROP VIEW \"" + unit.name + "\"").c_str(), nullptr, nullptr, nullptr);
      return Report(error, OCI_ERROR, 942, "table or view does not exist");
    }
  }
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "INSERT OR REPLACE INTO STANDIN_UNITS VALUES (?1, ?2, 'INVALID', ?3)", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, unit.name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 2, unit.type.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 3, unit.source.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(q);
  sqlite3_finalize(q);
  // Replacing a unit invalidates what depends on it until it is compiled again.
  if (exists) InvalidateUnits();
  if (Compile(unit)) return OCI_SUCCESS;
  return Report(error, OCI_SUCCESS_WITH_INFO, 24344, "success with compilation error");
}

// "PACKAGE BODY" and the like from the words after CREATE [OR REPLACE] [[NO]FORCE] [EDITIONABLE].
bool UnitKind(const std::string& upper, std::string& type, std::string& name, bool& replace) {
  static const std::regex form(
      R"(^CREATE\s+(OR\s+REPLACE\s+)?(?:(?:NO\s*)?FORCE\s+)?(?:(?:NON)?EDITIONABLE\s+)?(PROCEDURE|FUNCTION|PACKAGE\s+BODY|PACKAGE|TRIGGER|VIEW|TYPE\s+BODY|TYPE)\s+("[^"]+"|[A-Z0-9_$#.]+))");
  std::smatch m;
  if (!std::regex_search(upper, m, form)) return false;
  replace = m[1].matched;
  type = std::regex_replace(std::string(m[2]), std::regex(R"(\s+)"), " ");
  name = Unquoted(m[3]);
  return true;
}

// A block's statements: the text between its BEGIN and its END split at the semicolons outside
// quotes. False when the block holds more than SQL statements, calls and EXECUTE IMMEDIATE of a
// literal (declarations, control flow, handlers): such a block is not run.
bool Statements(const std::string& sql, std::vector<std::string>& out) {
  const std::string code = Code(Upper(sql));
  size_t to = 0;
  size_t from = code.find_first_not_of(" \t\r\n");
  if (from == std::string::npos || code.compare(from, 5, "BEGIN") != 0 || !EndsWithEnd(code, &to)) return false;
  from += 5;
  if (from < code.size() && !std::isspace(static_cast<unsigned char>(code[from]))) return false;
  size_t start = from;
  for (size_t i = from; i < to; ++i) {
    if (code[i] != ';') continue;
    out.push_back(Trim(sql.substr(start, i - start)));
    start = i + 1;
  }
  if (!Trim(sql.substr(start, to - start)).empty()) return false;
  static const std::regex runnable(
      R"(^(NULL|COMMIT|ROLLBACK|(SELECT|INSERT|UPDATE|DELETE|MERGE)\b[\s\S]*|EXECUTE\s+IMMEDIATE\s+'[\s\S]*'|[A-Z][A-Z0-9_$#]*(\s*\.\s*[A-Z][A-Z0-9_$#]*)?\s*(\([\s\S]*\))?)$)");
  static const std::regex control(R"(\b(IF|LOOP|EXCEPTION|DECLARE|BEGIN|INTO|RETURNING)\b|:=)");
  for (const std::string& s : out) {
    const std::string c = Code(Upper(s));
    if (!std::regex_match(c, runnable) || (std::regex_search(c, control) && !c.starts_with("EXECUTE") &&
                                           !c.starts_with("INSERT") && !c.starts_with("MERGE")))
      return false;
  }
  return true;
}

sword Call(SvcCtx* svc, const std::string& statement, Error* error) {
  static const std::regex form(R"(^([A-Z][A-Z0-9_$#]*)(?:\s*\.\s*([A-Z][A-Z0-9_$#]*))?)");
  std::smatch m;
  const std::string upper = Upper(statement);
  std::regex_search(upper, m, form);
  const std::string name = m[1];
  if (name == "DBMS_UTILITY" && m[2] == "COMPILE_SCHEMA") {
    Commit(svc, error);
    CompileSchema();
    return OCI_SUCCESS;
  }
  if (BuiltIn(name)) return OCI_SUCCESS;
  if (!UnitExists(name))
    return Report(error, OCI_ERROR, 6550,
                  "line 1, column 7:\nPLS-00201: identifier '" + name + "' must be declared");
  // A call compiles an invalid unit first, as Oracle does; its body is not run.
  for (const Unit& u : Units(("WHERE NAME = '" + name + "' AND STATUS = 'INVALID'").c_str())) Compile(u);
  if (!UnitValid(name) || Row("SELECT 1 FROM STANDIN_UNITS WHERE NAME = ?1 AND STATUS = 'INVALID'", {name}))
    return Report(error, OCI_ERROR, 6550, "line 1, column 7:\nPLS-00905: object " + name + " is invalid");
  return OCI_SUCCESS;
}

std::string Literal(const std::string& statement) {
  const size_t open = statement.find('\'');
  const size_t close = statement.rfind('\'');
  std::string text = statement.substr(open + 1, close - open - 1);
  for (size_t at = text.find("''"); at != std::string::npos; at = text.find("''", at + 1)) text.erase(at, 1);
  return text;
}

sword RunStatement(SvcCtx* svc, const std::string& sql, Error* error) {
  State& g = Global();
  const OciStandinRecord kept = g.record;
  Stmt inner;
  inner.sql = sql;
  inner.stmtType = StatementType(sql);
  const sword s = Execute(svc, &inner, error, 1, OCI_DEFAULT);
  // The block is one call to the server: the record shows the block, not its statements.
  g.record = kept;
  return s;
}

sword RunBlock(SvcCtx* svc, const std::vector<std::string>& statements, bool commitOnSuccess, Error* error) {
  const size_t mark = svc->undo.size();
  for (const std::string& statement : statements) {
    const std::string upper = Upper(statement);
    sword s = OCI_SUCCESS;
    if (upper == "NULL") continue;
    if (upper == "COMMIT") {
      s = Commit(svc, error);
    } else if (upper == "ROLLBACK") {
      s = Rollback(svc, error);
    } else if (upper.starts_with("EXECUTE")) {
      s = RunStatement(svc, Literal(statement), error);
    } else if (std::regex_search(upper, std::regex(R"(^(SELECT|INSERT|UPDATE|DELETE|MERGE)\b)"))) {
      s = RunStatement(svc, statement, error);
    } else {
      s = Call(svc, statement, error);
    }
    if (s == OCI_SUCCESS || s == OCI_SUCCESS_WITH_INFO) continue;
    // An unhandled exception undoes what the block did, as a failed statement's own changes are
    // undone: the block is one statement to the client.
    RollbackTo(svc, mark);
    return s;
  }
  return commitOnSuccess ? Commit(svc, error) : OCI_SUCCESS;
}

}  // namespace

void OpenUnits(sqlite3* db) {
  sqlite3_exec(
      db,
      "CREATE TABLE IF NOT EXISTS STANDIN_UNITS (NAME TEXT, TYPE TEXT, STATUS TEXT, SOURCE TEXT, "
      "PRIMARY KEY (NAME, TYPE));"
      "CREATE TABLE IF NOT EXISTS STANDIN_ERRORS (NAME TEXT, TYPE TEXT, SEQUENCE INTEGER, LINE INTEGER, "
      "POSITION INTEGER, TEXT TEXT);"
      "CREATE VIEW IF NOT EXISTS USER_ERRORS AS SELECT NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT, "
      "'ERROR' AS ATTRIBUTE, 0 AS MESSAGE_NUMBER FROM STANDIN_ERRORS;"
      "CREATE VIEW IF NOT EXISTS USER_OBJECTS AS "
      "SELECT NAME AS OBJECT_NAME, TYPE AS OBJECT_TYPE, STATUS, 'N' AS TEMPORARY FROM STANDIN_UNITS "
      "UNION ALL SELECT NAME, 'SEQUENCE', 'VALID', 'N' FROM STANDIN_SEQUENCES "
      "UNION ALL SELECT NAME, 'TABLE', 'VALID', 'Y' FROM STANDIN_TEMPORARY "
      "UNION ALL SELECT NAME, 'INDEX', 'VALID', 'N' FROM STANDIN_DICTIONARY WHERE KIND = 'INDEX' "
      "UNION ALL SELECT UPPER(CASE WHEN instr(name, '$$') > 0 THEN substr(name, instr(name, '$$') + 2) ELSE name END), "
      "'TABLE', 'VALID', 'N' FROM sqlite_master WHERE type = 'table' "
      "AND name NOT LIKE 'STANDIN\\_%' ESCAPE '\\' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
      "AND name NOT IN ('DUAL', 'NLS_DATABASE_PARAMETERS');"
      "DROP VIEW IF EXISTS ALL_OBJECTS;"
      "CREATE VIEW ALL_OBJECTS AS SELECT CASE WHEN OBJECT_TYPE = 'TABLE' THEN STANDIN_OWNER(OBJECT_NAME) ELSE "
      "STANDIN_SCHEMA() END AS OWNER, * FROM USER_OBJECTS;",
      nullptr, nullptr, nullptr);
  sqlite3_create_function(
      db, "STANDIN_SCHEMA", 0, SQLITE_UTF8, nullptr,
      [](sqlite3_context* c, int, sqlite3_value**) {
        const std::string schema = CurrentSchema(Global().running);
        sqlite3_result_text(c, schema.c_str(), -1, SQLITE_TRANSIENT);
      },
      nullptr, nullptr);
}

void InvalidateUnits() {
  for (const Unit& u : Units("WHERE STATUS = 'VALID'")) Compile(u);
}

bool ObjectTypeExists(const std::string& name) {
  return Row("SELECT 1 FROM STANDIN_UNITS WHERE NAME = ?1 AND TYPE = 'TYPE'", {name});
}

sword ExecuteUnitOrBlock(SvcCtx* svc, const std::string& sql, bool commitOnSuccess, Error* error, bool& handled) {
  const std::string upper = Upper(sql);
  handled = true;
  std::string type, name;
  bool replace = false;
  if (UnitKind(upper, type, name, replace)) return Keep(svc, {name, type, sql}, replace, sql, error);
  static const std::regex compile(
      R"(^ALTER\s+(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|VIEW|TYPE)\s+("[^"]+"|[A-Z0-9_$#.]+)\s+COMPILE(\s+BODY)?\b)");
  static const std::regex drop(
      R"(^DROP\s+(PROCEDURE|FUNCTION|PACKAGE\s+BODY|PACKAGE|TRIGGER|VIEW|TYPE\s+BODY|TYPE)\s+("[^"]+"|[A-Z0-9_$#.]+))");
  std::smatch m;
  if (std::regex_search(upper, m, compile)) {
    Commit(svc, error);
    const std::string unitName = Unquoted(m[2]);
    const std::string kind = std::string(m[1]) + (m[3].matched ? " BODY" : "");
    std::vector<Unit> units = Units(("WHERE NAME = '" + unitName + "' AND TYPE = '" + kind + "'").c_str());
    if (units.empty()) return Report(error, OCI_ERROR, 4043, "object " + unitName + " does not exist");
    if (Compile(units.front())) return OCI_SUCCESS;
    return Report(error, OCI_SUCCESS_WITH_INFO, 24344, "success with compilation error");
  }
  if (std::regex_search(upper, m, drop)) {
    Commit(svc, error);
    const std::string unitName = Unquoted(m[2]);
    const std::string kind = std::regex_replace(std::string(m[1]), std::regex(R"(\s+)"), " ");
    if (!Row("SELECT 1 FROM STANDIN_UNITS WHERE NAME = ?1 AND TYPE = ?2", {unitName, kind}))
      return Report(error, OCI_ERROR, 4043, "object " + unitName + " does not exist");
    if (kind == "TYPE" && TypeHasDependents(unitName, std::regex_search(upper, std::regex(R"(\bFORCE\s*;?\s*$)"))))
      return Report(error, OCI_ERROR, 2303, "cannot drop or replace a type with type or table dependents");
    // Dropping a package or a type takes its body with it.
    const std::string types = kind == "PACKAGE" || kind == "TYPE" ? "('" + kind + "', '" + kind + " BODY')"
                                                                  : "('" + kind + "')";
    sqlite3_exec(Db(),
                 ("DELETE FROM STANDIN_UNITS WHERE NAME = '" + unitName + "' AND TYPE IN " + types + ";" +
                  "DELETE FROM STANDIN_ERRORS WHERE NAME = '" + unitName + "' AND TYPE IN " + types + ";" +
                  (kind == "VIEW" ? "DROP VIEW IF EXISTS \"" + unitName + "\";" : ""))
                     .c_str(),
                 nullptr, nullptr, nullptr);
    InvalidateUnits();
    return OCI_SUCCESS;
  }
  std::vector<std::string> statements;
  if ((upper.starts_with("BEGIN") || upper.starts_with("DECLARE")) && Statements(sql, statements)) {
    // A block is compiled before it runs: a table or unit it names that is missing stops it whole.
    const std::vector<CompileError> errors = Check({"", "BLOCK", sql});
    if (!errors.empty()) return Report(error, OCI_ERROR, 6550, "line 1, column 7:\n" + errors.front().text);
    return RunBlock(svc, statements, commitOnSuccess, error);
  }
  handled = false;
  return OCI_SUCCESS;
}

}  // namespace standin
