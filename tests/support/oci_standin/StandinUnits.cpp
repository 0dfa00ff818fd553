// Stored program units and anonymous blocks. A unit's body is not run: it is kept in the
// dictionary, VALID when every object it names exists and INVALID otherwise, as Oracle's
// dependency tracking shows it (Database Development Guide, "Schema Object Dependencies"). An
// anonymous block made of SQL statements, calls and EXECUTE IMMEDIATE of a literal runs statement
// by statement. A unit belongs to the schema its name gives, or the current one; the names in its
// text are looked up in its own schema.

#include <fmt/format.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <regex>
#include <set>

#include "StandinObjects.h"

namespace standin {

namespace {

struct Unit {
  std::string owner, name, type, source;  // type as USER_OBJECTS.OBJECT_TYPE gives it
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

bool UnitValid(const std::string& owner, const std::string& name) {
  return Row(
      "SELECT 1 FROM STANDIN_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND STATUS = 'VALID' AND TYPE NOT LIKE "
      "'% BODY'",
      {owner, name});
}

bool UnitExists(const std::string& owner, const std::string& name) {
  return Row("SELECT 1 FROM STANDIN_UNITS WHERE OWNER = ?1 AND NAME = ?2", {owner, name});
}

bool TableOrView(const std::string& owner, const std::string& name) {
  return StoredTable(owner, name).has_value();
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
    if (!Row("SELECT 1 FROM STANDIN_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3",
             {unit.owner, unit.name, owner}))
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
    const std::string owner = (*i)[2].matched ? std::string((*i)[1]) : unit.owner;
    if (notTables.contains(name) || local.contains(name) || TableOrView(owner, name) ||
        !reported.insert(name).second)
      continue;
    errors.push_back({"PL/SQL: ORA-00942: table or view does not exist (" + name + ")"});
  }
  static const std::regex sequence(
      R"(\b(?:([A-Z][A-Z0-9_$#]*)\s*\.\s*)?([A-Z][A-Z0-9_$#]*)\s*\.\s*(?:NEXTVAL|CURRVAL)\b)");
  for (std::sregex_iterator i(code.begin(), code.end(), sequence), end; i != end; ++i)
    if (!IsSequence((*i)[1].matched ? std::string((*i)[1]) : unit.owner, (*i)[2]) &&
        reported.insert((*i)[2]).second)
      errors.push_back({"PL/SQL: ORA-02289: sequence does not exist (" + std::string((*i)[2]) + ")"});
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
    if (keywords.contains(name) || local.contains(name) || BuiltIn(name) || UnitValid(unit.owner, name) ||
        !reported.insert(name).second)
      continue;
    errors.push_back({UnitExists(unit.owner, name)
                          ? "PLS-00905: object " + name + " is invalid"
                          : "PLS-00201: identifier '" + name + "' must be declared"});
  }
  return errors;
}

// Compiles `unit` again: its status and errors follow what it names now.
bool Compile(const Unit& unit) {
  std::vector<CompileError> errors;
  if (unit.type == "VIEW") {
    const std::optional<std::string> stored = StoredTable(unit.owner, unit.name);
    sqlite3_stmt* q = nullptr;
    const bool ok = stored && sqlite3_prepare_v2(Db(), ("SELECT * FROM \"" + *stored + "\"").c_str(), -1, &q,
                                                 nullptr) == SQLITE_OK;
    sqlite3_finalize(q);
    if (!ok) errors.push_back({"ORA-00942: table or view does not exist"});
  } else {
    errors = Check(unit);
  }
  const auto bindUnit = [&unit](sqlite3_stmt* q) {
    sqlite3_bind_text(q, 1, unit.owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 2, unit.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(q, 3, unit.type.c_str(), -1, SQLITE_TRANSIENT);
  };
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "DELETE FROM STANDIN_ERRORS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3", -1, &q,
                     nullptr);
  bindUnit(q);
  sqlite3_step(q);
  sqlite3_finalize(q);
  sqlite3_prepare_v2(Db(),
                     "INSERT INTO STANDIN_ERRORS (OWNER, NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT) "
                     "VALUES (?1, ?2, ?3, ?4, 1, 1, ?5)",
                     -1, &q, nullptr);
  for (int n = 0; const CompileError& e : errors) {
    sqlite3_reset(q);
    bindUnit(q);
    sqlite3_bind_int(q, 4, ++n);
    sqlite3_bind_text(q, 5, e.text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(q);
  }
  sqlite3_finalize(q);
  sqlite3_prepare_v2(Db(),
                     "UPDATE STANDIN_UNITS SET STATUS = ?4 WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3", -1,
                     &q, nullptr);
  bindUnit(q);
  sqlite3_bind_text(q, 4, errors.empty() ? "VALID" : "INVALID", -1, SQLITE_STATIC);
  sqlite3_step(q);
  sqlite3_finalize(q);
  return errors.empty();
}

// The units the condition `where` (its ?1, ?2 ... bound to `params`) chooses.
std::vector<Unit> Units(const std::string& where, const std::vector<std::string>& params = {}) {
  std::vector<Unit> units;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), ("SELECT OWNER, NAME, TYPE, SOURCE FROM STANDIN_UNITS " + where).c_str(), -1, &q,
                     nullptr);
  for (int i = 0; const std::string& p : params) sqlite3_bind_text(q, ++i, p.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(q) == SQLITE_ROW) {
    Unit u;
    u.owner = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    u.name = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
    u.type = reinterpret_cast<const char*>(sqlite3_column_text(q, 2));
    u.source = reinterpret_cast<const char*>(sqlite3_column_text(q, 3));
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
bool TypeHasDependents(const std::string& owner, const std::string& name, bool force) {
  const std::regex word("\\b" + std::regex_replace(name, std::regex(R"([$])"), "\\$$") + "\\b");
  if (!force)
    for (const Unit& other : Units("WHERE TYPE = 'TYPE' AND OWNER = ?1", {owner}))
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
  const bool exists = Row("SELECT 1 FROM STANDIN_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3",
                          {unit.owner, unit.name, unit.type});
  if (exists && !replace) return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
  static const std::regex forced(R"(\bFORCE\s+(AS|IS|UNDER)\b)");
  if (exists && unit.type == "TYPE" &&
      TypeHasDependents(unit.owner, unit.name, std::regex_search(Upper(sql), forced)))
    return Report(error, OCI_ERROR, 2303, "cannot drop or replace a type with type or table dependents");
  // A package or type body takes the name of the package or type it completes; a trigger's name is
  // of a namespace of its own.
  if (!exists && unit.type.find("BODY") == std::string::npos &&
      NameUsed(unit.type == "TRIGGER" ? Namespace::Trigger : Namespace::Object, unit.owner, unit.name))
    return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
  if (unit.type == "TRIGGER") {
    // A trigger on a table that does not exist is refused, not kept.
    static const std::regex on(R"(\bON\s+("[^"]+"|[A-Z0-9_$#.]+))");
    std::smatch m;
    const std::string code = Code(Upper(sql));
    if (std::regex_search(code, m, on)) {
      const SchemaName table = InSchema(m[1]);
      if (!TableOrView(table.owner, table.name))
        return Report(error, OCI_ERROR, 942, "table or view does not exist");
    }
  }
  if (unit.type == "VIEW") {
    static const std::regex body(R"(^CREATE\s+(?:OR\s+REPLACE\s+)?(?:(?:NO\s*)?FORCE\s+)?VIEW\s+("[^"]+"|[A-Za-z0-9_$#.]+)\s*([\s\S]*?)\s*;?\s*$)",
                                 std::regex::icase);
    std::smatch m;
    if (!std::regex_match(sql, m, body)) return Report(error, OCI_ERROR, 900, "invalid SQL statement");
    const bool force = std::regex_search(Upper(sql), std::regex(R"(^CREATE\s+(OR\s+REPLACE\s+)?FORCE\s)"));
    // A view is held in SQLite as tables are: under its own name, or OWNER$$NAME when another
    // schema's table or view has that name.
    const std::optional<std::string> held = exists ? StoredTable(unit.owner, unit.name) : std::nullopt;
    const std::string stored = held ? *held : NewStoredName(unit.owner, unit.name);
    sqlite3_exec(Db(), ("DROP VIEW IF EXISTS \"" + stored + "\"").c_str(), nullptr, nullptr, nullptr);
    char* message = nullptr;
    const std::string create = "CREATE VIEW \"" + stored + "\" " + RewriteExpressions(WithoutOwners(m[2]));
    if (sqlite3_exec(Db(), create.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      sqlite3_free(message);
      ForgetOwner(stored);
      return Report(error, OCI_ERROR, 900, "invalid SQL statement");
    }
    RecordOwner(stored, unit.owner);
    sqlite3_stmt* q = nullptr;
    const bool usable =
        sqlite3_prepare_v2(Db(), ("SELECT * FROM \"" + stored + "\"").c_str(), -1, &q, nullptr) == SQLITE_OK;
    sqlite3_finalize(q);
    if (!usable && !force) {
      sqlite3_exec(Db(), ("DROP VIEW \"" + stored + "\"").c_str(), nullptr, nullptr, nullptr);
      ForgetOwner(stored);
      return Report(error, OCI_ERROR, 942, "table or view does not exist");
    }
  }
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(),
                     "INSERT OR REPLACE INTO STANDIN_UNITS (OWNER, NAME, TYPE, STATUS, SOURCE) "
                     "VALUES (?1, ?2, ?3, 'INVALID', ?4)",
                     -1, &q, nullptr);
  sqlite3_bind_text(q, 1, unit.owner.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 2, unit.name.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 3, unit.type.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 4, unit.source.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(q);
  sqlite3_finalize(q);
  // Replacing a unit invalidates what depends on it until it is compiled again. A unit with
  // compilation errors is kept INVALID, its errors in USER_ERRORS, and the create answers
  // OCI_SUCCESS_WITH_INFO (PL/SQL Language Reference, "CREATE PROCEDURE Statement" and kin; Error
  // Messages, ORA-24344: success with compilation error).
  if (exists) InvalidateUnits();
  if (Compile(unit)) return OCI_SUCCESS;
  return Report(error, OCI_SUCCESS_WITH_INFO, 24344, "success with compilation error");
}

// "PACKAGE BODY" and the like from the words after CREATE [OR REPLACE] [[NO]FORCE] [EDITIONABLE].
bool UnitKind(const std::string& upper, std::string& type, SchemaName& name, bool& replace) {
  static const std::regex form(
      R"(^CREATE\s+(OR\s+REPLACE\s+)?(?:(?:NO\s*)?FORCE\s+)?(?:(?:NON)?EDITIONABLE\s+)?(PROCEDURE|FUNCTION|PACKAGE\s+BODY|PACKAGE|TRIGGER|VIEW|TYPE\s+BODY|TYPE)\s+("[^"]+"|[A-Z0-9_$#.]+))");
  std::smatch m;
  if (!std::regex_search(upper, m, form)) return false;
  replace = m[1].matched;
  type = std::regex_replace(std::string(m[2]), std::regex(R"(\s+)"), " ");
  name = InSchema(m[3]);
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
  std::string name = m[1];
  if (name == "DBMS_UTILITY" && m[2] == "COMPILE_SCHEMA") {
    Commit(svc, error);
    CompileSchema();
    return OCI_SUCCESS;
  }
  if (BuiltIn(name)) return OCI_SUCCESS;
  // PACKAGE.PROCEDURE of the current schema, or OWNER.PROCEDURE.
  std::string owner = CurrentSchema(svc);
  if (m[2].matched && !UnitExists(owner, name) && UserExists(name)) {
    owner = name;
    name = m[2];
  }
  if (!UnitExists(owner, name))
    return Report(error, OCI_ERROR, 6550,
                  "line 1, column 7:\nPLS-00201: identifier '" + name + "' must be declared");
  // A call compiles an invalid unit first, as Oracle does; its body is not run (Database
  // Development Guide, "Schema Object Dependencies": an invalid object is recompiled when it is
  // next referenced).
  for (const Unit& u : Units("WHERE OWNER = ?1 AND NAME = ?2 AND STATUS = 'INVALID'", {owner, name}))
    Compile(u);
  if (!UnitValid(owner, name) ||
      Row("SELECT 1 FROM STANDIN_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND STATUS = 'INVALID'", {owner, name}))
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
    // undone: the block is one statement to the client (Database Concepts, "Statement-Level
    // Atomicity"; PL/SQL Language Reference, "Unhandled Exceptions": the host environment decides,
    // here the OCI call).
    RollbackTo(svc, mark);
    return s;
  }
  return commitOnSuccess ? Commit(svc, error) : OCI_SUCCESS;
}

}  // namespace

void OpenUnits(sqlite3* db) {
  // Database Reference, "ALL_OBJECTS" and "USER_OBJECTS", "ALL_ERRORS" and "USER_ERRORS": the USER_
  // views describe what is "owned by the current user", the session's user (SYS's for SYS)
  // whatever its CURRENT_SCHEMA; the ALL_ views every schema's, with its OWNER. A table made by the
  // tests' own SQL belongs to whichever schema asks.
  sqlite3_exec(
      db,
      "CREATE TABLE IF NOT EXISTS STANDIN_UNITS (OWNER TEXT, NAME TEXT, TYPE TEXT, STATUS TEXT, SOURCE TEXT, "
      "PRIMARY KEY (OWNER, NAME, TYPE));"
      "CREATE TABLE IF NOT EXISTS STANDIN_ERRORS (OWNER TEXT, NAME TEXT, TYPE TEXT, SEQUENCE INTEGER, "
      "LINE INTEGER, POSITION INTEGER, TEXT TEXT);"
      "CREATE VIEW IF NOT EXISTS ALL_ERRORS AS SELECT OWNER, NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT, "
      "'ERROR' AS ATTRIBUTE, 0 AS MESSAGE_NUMBER FROM STANDIN_ERRORS;"
      "CREATE VIEW IF NOT EXISTS USER_ERRORS AS SELECT NAME, TYPE, SEQUENCE, LINE, POSITION, TEXT, "
      "ATTRIBUTE, "
      "MESSAGE_NUMBER FROM ALL_ERRORS WHERE OWNER = SYS_CONTEXT('USERENV', 'SESSION_USER');"
      "CREATE VIEW IF NOT EXISTS ALL_OBJECTS AS "
      "SELECT OWNER, NAME AS OBJECT_NAME, TYPE AS OBJECT_TYPE, STATUS, 'N' AS TEMPORARY FROM STANDIN_UNITS "
      "UNION ALL SELECT OWNER, NAME, 'SEQUENCE', 'VALID', 'N' FROM STANDIN_SEQUENCES "
      "UNION ALL SELECT OWNER, CASE WHEN instr(NAME, '$$') > 0 THEN substr(NAME, instr(NAME, '$$') + 2) ELSE "
      "NAME "
      "END, 'TABLE', 'VALID', 'Y' FROM STANDIN_TEMPORARY "
      "UNION ALL SELECT OWNER, NAME, 'INDEX', 'VALID', 'N' FROM STANDIN_DICTIONARY WHERE KIND = 'INDEX' "
      "UNION ALL SELECT coalesce(O.OWNER, SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA')), "
      "upper(CASE WHEN instr(M.name, '$$') > 0 THEN substr(M.name, instr(M.name, '$$') + 2) ELSE M.name "
      "END), "
      "'TABLE', 'VALID', 'N' FROM sqlite_master M LEFT JOIN STANDIN_OWNERS O ON O.NAME = M.name "
      "WHERE M.type = 'table' AND M.name NOT LIKE 'STANDIN\\_%' ESCAPE '\\' AND M.name NOT LIKE 'sqlite\\_%' "
      "ESCAPE '\\' AND M.name NOT IN ('DUAL', 'NLS_DATABASE_PARAMETERS');"
      "CREATE VIEW IF NOT EXISTS USER_OBJECTS AS SELECT OBJECT_NAME, OBJECT_TYPE, STATUS, TEMPORARY FROM "
      "ALL_OBJECTS WHERE OWNER = SYS_CONTEXT('USERENV', 'SESSION_USER');",
      nullptr, nullptr, nullptr);
}

void InvalidateUnits() {
  for (const Unit& u : Units("WHERE STATUS = 'VALID'")) Compile(u);
}

bool ObjectTypeExists(const std::string& owner, const std::string& name) {
  return Row("SELECT 1 FROM STANDIN_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'TYPE'", {owner, name});
}

sword DropUnits(const std::string& owner, Error* error) {
  for (const Unit& view : Units("WHERE OWNER = ?1 AND TYPE = 'VIEW'", {owner}))
    if (const std::optional<std::string> stored = StoredTable(view.owner, view.name)) {
      if (sword s = RunSql("DROP VIEW IF EXISTS \"" + *stored + "\"", error); s != OCI_SUCCESS) return s;
      ForgetOwner(*stored);
    }
  sqlite3_stmt* q = nullptr;
  for (const char* sql :
       {"DELETE FROM STANDIN_UNITS WHERE OWNER = ?1", "DELETE FROM STANDIN_ERRORS WHERE OWNER = ?1"}) {
    sqlite3_prepare_v2(Db(), sql, -1, &q, nullptr);
    sqlite3_bind_text(q, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(q);
    sqlite3_finalize(q);
  }
  return OCI_SUCCESS;
}

sword ExecuteUnitOrBlock(SvcCtx* svc, const std::string& sql, bool commitOnSuccess, Error* error, bool& handled) {
  const std::string upper = Upper(sql);
  handled = true;
  std::string type;
  SchemaName name;
  bool replace = false;
  if (UnitKind(upper, type, name, replace))
    return Keep(svc, {name.owner, name.name, type, sql}, replace, sql, error);
  static const std::regex compile(
      R"(^ALTER\s+(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|VIEW|TYPE)\s+("[^"]+"|[A-Z0-9_$#.]+)\s+COMPILE(\s+BODY)?\b)");
  static const std::regex drop(
      R"(^DROP\s+(PROCEDURE|FUNCTION|PACKAGE\s+BODY|PACKAGE|TRIGGER|VIEW|TYPE\s+BODY|TYPE)\s+("[^"]+"|[A-Z0-9_$#.]+))");
  std::smatch m;
  if (std::regex_search(upper, m, compile)) {
    Commit(svc, error);
    const SchemaName unit = InSchema(m[2]);
    const std::string kind = std::string(m[1]) + (m[3].matched ? " BODY" : "");
    // Oracle Database SQL Language Reference, ALTER PROCEDURE ... COMPILE: the unit of the schema
    // named, or of the current one; none there is ORA-04043 (Oracle Database Error Messages).
    std::vector<Unit> units =
        Units("WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3", {unit.owner, unit.name, kind});
    if (units.empty()) return Report(error, OCI_ERROR, 4043, "object " + unit.name + " does not exist");
    if (Compile(units.front())) return OCI_SUCCESS;
    return Report(error, OCI_SUCCESS_WITH_INFO, 24344, "success with compilation error");
  }
  if (std::regex_search(upper, m, drop)) {
    Commit(svc, error);
    const SchemaName unit = InSchema(m[2]);
    const std::string kind = std::regex_replace(std::string(m[1]), std::regex(R"(\s+)"), " ");
    if (!Row("SELECT 1 FROM STANDIN_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = ?3",
             {unit.owner, unit.name, kind}))
      return Report(error, OCI_ERROR, 4043, "object " + unit.name + " does not exist");
    if (kind == "TYPE" &&
        TypeHasDependents(unit.owner, unit.name, std::regex_search(upper, std::regex(R"(\bFORCE\s*;?\s*$)"))))
      return Report(error, OCI_ERROR, 2303, "cannot drop or replace a type with type or table dependents");
    if (kind == "VIEW")
      if (const std::optional<std::string> stored = StoredTable(unit.owner, unit.name)) {
        sqlite3_exec(Db(), ("DROP VIEW IF EXISTS \"" + *stored + "\"").c_str(), nullptr, nullptr, nullptr);
        ForgetOwner(*stored);
      }
    // Dropping a package or a type takes its body with it.
    const std::string body = kind == "PACKAGE" || kind == "TYPE" ? kind + " BODY" : kind;
    for (const char* sql :
         {"DELETE FROM STANDIN_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE IN (?3, ?4)",
          "DELETE FROM STANDIN_ERRORS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE IN (?3, ?4)"}) {
      sqlite3_stmt* q = nullptr;
      sqlite3_prepare_v2(Db(), sql, -1, &q, nullptr);
      for (int i = 0; const std::string* v : {&unit.owner, &unit.name, &kind, &body})
        sqlite3_bind_text(q, ++i, v->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(q);
      sqlite3_finalize(q);
    }
    InvalidateUnits();
    return OCI_SUCCESS;
  }
  std::vector<std::string> statements;
  if ((upper.starts_with("BEGIN") || upper.starts_with("DECLARE")) && Statements(sql, statements)) {
    // A block is compiled before it runs: a table or unit it names that is missing stops it whole
    // (Error Messages, ORA-06550, with the PL/SQL error: PLS-00201, PLS-00905).
    const std::vector<CompileError> errors = Check({CurrentSchema(svc), "", "BLOCK", sql});
    if (!errors.empty()) return Report(error, OCI_ERROR, 6550, "line 1, column 7:\n" + errors.front().text);
    return RunBlock(svc, statements, commitOnSuccess, error);
  }
  handled = false;
  return OCI_SUCCESS;
}

}  // namespace standin
