// Oracle's dictionary views over what the stand-in keeps (USER_TABLES, USER_TAB_COLUMNS,
// USER_INDEXES, USER_IND_COLUMNS, USER_CONSTRAINTS, USER_CONS_COLUMNS), foreign keys disabled and
// enabled again, indexes and constraints dropped by name, and the refusal to drop a table that a
// foreign key references.
// Indexes and constraints are read back from the statements that made them (STANDIN_DICTIONARY),
// each with its OWNER, its table's; SQLite holds them, and the triggers and key records that
// enforce them, under their stored names (StoredObjectName).

#include <fmt/format.h>

#include <regex>
#include <vector>

#include "StandinObjects.h"

namespace standin {

namespace {

constexpr const char* kDisabled = "\"STANDIN$DISABLED\"";

struct Parsed {
  std::string type;  // P, R, U (constraints); UNIQUE, NONUNIQUE (indexes)
  std::vector<std::string> columns;
  std::string parent;                   // R: the referenced table
  std::string deleteRule = "NO ACTION";  // R
};

std::vector<std::string> Entries(const std::string& list) {
  std::vector<std::string> entries;
  std::string current;
  int depth = 0;
  int position = 0;
  for (size_t i = 0; i <= list.size(); ++i) {
    const char c = i < list.size() ? list[i] : ',';
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      std::string entry = Trim(current);
      ++position;
      // An expression's column is a hidden one, as Oracle names it.
      if (entry.find('(') != std::string::npos) entry = fmt::format("SYS_NC{:05}$", position);
      if (entry.size() > 1 && entry.front() == '"') entry = entry.substr(1, entry.size() - 2);
      entries.push_back(entry);
      current.clear();
    } else {
      current += c;
    }
  }
  return entries;
}

Parsed Parse(const std::string& definition) {
  static const std::regex primary(R"(ADD\s+CONSTRAINT\s+\S+\s+(PRIMARY\s+KEY|UNIQUE)\s*\(([^)]*)\))");
  static const std::regex foreign(
      R"re(ADD\s+CONSTRAINT\s+\S+\s+FOREIGN\s+KEY\s*\(([^)]*)\)\s*REFERENCES\s+"?([A-Z0-9_$#]+)"?\s*\(([^)]*)\)(\s+ON\s+DELETE\s+CASCADE)?)re");
  static const std::regex index(R"(^\s*CREATE\s+(UNIQUE\s+)?INDEX\s+\S+\s+ON\s+[^\s(]+\s*\(([\s\S]*)\)\s*;?\s*$)");
  Parsed p;
  std::smatch m;
  if (std::regex_search(definition, m, foreign)) {
    p.type = "R";
    p.columns = Entries(m[1]);
    p.parent = m[2];
    if (m[4].matched) p.deleteRule = "CASCADE";
  } else if (std::regex_search(definition, m, primary)) {
    p.type = m[1].str()[0] == 'P' ? "P" : "U";
    p.columns = Entries(m[2]);
  } else if (std::regex_search(definition, m, index)) {
    p.type = m[1].matched ? "UNIQUE" : "NONUNIQUE";
    p.columns = Entries(m[2]);
  }
  return p;
}

// STANDIN_PART(definition, what, n): a part of the statement that made an index or constraint.
void Part(sqlite3_context* ctx, int, sqlite3_value** args) {
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const char* what = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
  if (!text || !what) return sqlite3_result_null(ctx);
  const Parsed p = Parse(text);
  const std::string part = what;
  std::string value;
  if (part == "TYPE") value = p.type;
  if (part == "PARENT") value = p.parent;
  if (part == "DELETE_RULE") value = p.type == "R" ? p.deleteRule : "";
  if (part == "COLUMN") {
    const int64_t n = sqlite3_value_int64(args[2]);
    if (n >= 1 && n <= static_cast<int64_t>(p.columns.size())) value = p.columns[n - 1];
  }
  if (value.empty()) return sqlite3_result_null(ctx);
  sqlite3_result_text(ctx, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::vector<std::string>& params) {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(Db(), sql.c_str(), -1, &q, nullptr) != SQLITE_OK) return rows;
  for (int i = 0; i < static_cast<int>(params.size()); ++i)
    sqlite3_bind_text(q, i + 1, params[i].c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(q) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(q); ++c) {
      const unsigned char* v = sqlite3_column_text(q, c);
      row.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(q);
  return rows;
}

std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// The triggers and key record that make a foreign key (SQLite's `stored`) hold; its dictionary
// entry stays.
sword Unenforce(const std::string& stored, Error* error) {
  for (const char* event : {"INSERT", "UPDATE", "DELETE"})
    if (sword s = RunSql("DROP TRIGGER IF EXISTS " + Quoted("STANDIN_FK_" + stored + "_" + event), error);
        s != OCI_SUCCESS)
      return s;
  return RunSql(fmt::format("DELETE FROM {} WHERE NAME = {}", kKeys, TextLiteral(stored)), error);
}

bool Disabled(const std::string& stored) {
  return !Rows(fmt::format("SELECT 1 FROM {} WHERE NAME = ?1", kDisabled), {stored}).empty();
}

// Forgets constraint `name` of `owner`: its disabled mark and its dictionary entry.
sword ForgetConstraint(const std::string& owner, const std::string& name, Error* error) {
  if (sword s = RunSql(fmt::format("DELETE FROM {} WHERE NAME = {}", kDisabled,
                                   TextLiteral(StoredObjectName(owner, name))),
                       error);
      s != OCI_SUCCESS)
    return s;
  return RunSql(
      fmt::format("DELETE FROM STANDIN_DICTIONARY WHERE KIND = 'CONSTRAINT' AND OWNER = {} AND NAME = {}",
                  TextLiteral(owner), TextLiteral(name)),
      error);
}

// The statement that made constraint `name` of `table`: one row, or none.
std::vector<std::vector<std::string>> ConstraintDefinition(const std::string& name,
                                                           const std::string& table) {
  return Rows(
      "SELECT DEFINITION FROM STANDIN_DICTIONARY WHERE KIND = 'CONSTRAINT' AND NAME = ?1 AND TABLE_NAME = ?2",
      {name, table});
}

}  // namespace

void OpenDictionary(sqlite3* db) {
  sqlite3_create_function(db, "STANDIN_PART", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Part, nullptr,
                          nullptr);
  RegisterKeyFunctions(db);
  // Up to 32 columns in a key.
  const std::string positions =
      "(WITH RECURSIVE N(P) AS (SELECT 1 UNION ALL SELECT P + 1 FROM N WHERE P < 32) SELECT P FROM N)";
  const std::string kind = "STANDIN_PART(D.DEFINITION, 'TYPE', 0)";
  // Every table's rows, whoever owns it; the USER_ and ALL_ views below choose and name owners.
  const std::string views = fmt::format(
      "CREATE TABLE IF NOT EXISTS {0} (NAME TEXT PRIMARY KEY);"
      "CREATE VIEW STANDIN_ALL_TABLES AS SELECT upper(name) AS TABLE_NAME FROM sqlite_master "
      "WHERE type = 'table' AND name NOT LIKE 'STANDIN%' AND name NOT LIKE 'sqlite%' AND name <> 'DUAL' "
      "AND name <> 'NLS_DATABASE_PARAMETERS';"
      "CREATE VIEW STANDIN_ALL_TAB_COLUMNS AS SELECT T.TABLE_NAME, upper(C.name) AS COLUMN_NAME, "
      "C.cid + 1 AS COLUMN_ID, (SELECT CASE WHEN instr(X.T, '(') > 0 THEN substr(X.T, 1, instr(X.T, '(') - 1) ELSE X.T END "
      "FROM (SELECT replace(upper(C.type), '_AS_BLOB', '') AS T) X) AS DATA_TYPE, "
      "STANDIN_COLUMN(T.TABLE_NAME, C.name, replace(upper(C.type), '_AS_BLOB', ''), 'DATA_LENGTH') AS DATA_LENGTH, "
      "STANDIN_COLUMN(T.TABLE_NAME, C.name, replace(upper(C.type), '_AS_BLOB', ''), 'CHAR_LENGTH') AS CHAR_LENGTH, "
      "STANDIN_COLUMN(T.TABLE_NAME, C.name, replace(upper(C.type), '_AS_BLOB', ''), 'CHAR_USED') AS CHAR_USED, "
      "STANDIN_COLUMN(T.TABLE_NAME, C.name, replace(upper(C.type), '_AS_BLOB', ''), 'DATA_PRECISION') AS DATA_PRECISION, "
      "STANDIN_COLUMN(T.TABLE_NAME, C.name, replace(upper(C.type), '_AS_BLOB', ''), 'DATA_SCALE') AS DATA_SCALE "
      "FROM STANDIN_ALL_TABLES T, pragma_table_info(T.TABLE_NAME) C;"
      "CREATE VIEW STANDIN_ALL_INDEXES AS SELECT D.NAME AS INDEX_NAME, D.TABLE_NAME, "
      "CASE WHEN {1} = 'NONUNIQUE' THEN 'NONUNIQUE' ELSE 'UNIQUE' END AS UNIQUENESS FROM STANDIN_DICTIONARY D "
      "WHERE D.KIND = 'INDEX' OR {1} IN ('P', 'U');"
      "CREATE VIEW STANDIN_ALL_IND_COLUMNS AS SELECT D.NAME AS INDEX_NAME, D.TABLE_NAME, "
      "STANDIN_PART(D.DEFINITION, 'COLUMN', N.P) AS COLUMN_NAME, N.P AS COLUMN_POSITION "
      "FROM STANDIN_DICTIONARY D, {2} N WHERE (D.KIND = 'INDEX' OR {1} IN ('P', 'U')) "
      "AND STANDIN_PART(D.DEFINITION, 'COLUMN', N.P) IS NOT NULL;"
      "CREATE VIEW STANDIN_ALL_CONSTRAINTS AS SELECT D.NAME AS CONSTRAINT_NAME, {1} AS "
      "CONSTRAINT_TYPE, D.TABLE_NAME, CASE WHEN {1} = 'R' THEN STANDIN_OWNER(STANDIN_PART(D.DEFINITION, 'PARENT', 0)) "
      "END AS R_OWNER, (SELECT R.NAME FROM STANDIN_DICTIONARY R WHERE R.KIND = 'CONSTRAINT' "
      "AND R.TABLE_NAME = STANDIN_PART(D.DEFINITION, 'PARENT', 0) AND STANDIN_PART(R.DEFINITION, 'TYPE', 0) "
      "IN ('P', 'U')) AS R_CONSTRAINT_NAME, STANDIN_PART(D.DEFINITION, 'DELETE_RULE', 0) AS DELETE_RULE, "
      "CASE WHEN D.OWNER || '$$' || D.NAME IN (SELECT NAME FROM {0}) THEN 'DISABLED' ELSE 'ENABLED' END AS STATUS "
      "FROM STANDIN_DICTIONARY D WHERE D.KIND = 'CONSTRAINT';"
      "CREATE VIEW STANDIN_ALL_CONS_COLUMNS AS SELECT D.NAME AS CONSTRAINT_NAME, D.TABLE_NAME, "
      "STANDIN_PART(D.DEFINITION, 'COLUMN', N.P) AS COLUMN_NAME, N.P AS POSITION FROM STANDIN_DICTIONARY D, "
      "{2} N WHERE D.KIND = 'CONSTRAINT' AND STANDIN_PART(D.DEFINITION, 'COLUMN', N.P) IS NOT NULL;",
      kDisabled, kind, positions);
  // Each view's columns; TABLE_NAME as the dictionary shows it.
  const std::pair<const char*, const char*> kViews[] = {
      {"TABLES", ""},
      {"TAB_COLUMNS", "COLUMN_NAME, COLUMN_ID, DATA_TYPE, DATA_LENGTH, CHAR_LENGTH, CHAR_USED, DATA_PRECISION, DATA_SCALE"},
      {"INDEXES", "INDEX_NAME, UNIQUENESS"},
      {"IND_COLUMNS", "INDEX_NAME, COLUMN_NAME, COLUMN_POSITION"},
      {"CONSTRAINTS", "CONSTRAINT_NAME, CONSTRAINT_TYPE, R_OWNER, R_CONSTRAINT_NAME, DELETE_RULE, STATUS"},
      {"CONS_COLUMNS", "CONSTRAINT_NAME, COLUMN_NAME, POSITION"}};
  std::string drops;
  for (const auto& [view, columns] : kViews)
    drops += fmt::format("DROP VIEW IF EXISTS STANDIN_ALL_{0}; DROP VIEW IF EXISTS USER_{0}; DROP VIEW IF EXISTS ALL_{0};", view);
  sqlite3_exec(db, (drops + views).c_str(), nullptr, nullptr, nullptr);
  // The database's COMPATIBLE (Reference, "COMPATIBLE"), which sets how long a name may be.
  sqlite3_exec(db, "CREATE VIEW IF NOT EXISTS \"V$PARAMETER\" AS SELECT 'compatible' AS NAME, '19.0.0' AS VALUE",
               nullptr, nullptr, nullptr);
  // Oracle Database Reference, "Static Data Dictionary Views" and each view's page (USER_TABLES:
  // "describes the relational tables owned by the current user"): USER_ views hold the current
  // user's objects, without an OWNER column; the current user is the session's (SYS for SYS), which
  // ALTER SESSION SET CURRENT_SCHEMA does not change (SQL Language Reference, ALTER SESSION). ALL_
  // views hold those of every schema with their owner. Every table is accessible to every session
  // here.
  // Database Reference, "ALL_INDEXES": the index's OWNER and its TABLE_OWNER; "ALL_IND_COLUMNS":
  // INDEX_OWNER and TABLE_OWNER, and no OWNER. An index here is its table's owner's.
  const auto owners = [](const std::string& view) {
    const std::string owner = "STANDIN_OWNER(V.TABLE_NAME)";
    if (view == "INDEXES") return owner + " AS OWNER, " + owner + " AS TABLE_OWNER";
    if (view == "IND_COLUMNS") return owner + " AS INDEX_OWNER, " + owner + " AS TABLE_OWNER";
    return owner + " AS OWNER";
  };
  for (const auto& [view, columns] : kViews) {
    const std::string list = fmt::format("STANDIN_NAME(V.TABLE_NAME) AS TABLE_NAME{}{}", *columns ? ", " : "", columns);
    sqlite3_exec(db,
                 fmt::format("CREATE VIEW USER_{0} AS SELECT {1} FROM STANDIN_ALL_{0} V WHERE "
                             "STANDIN_OWNER(V.TABLE_NAME) = SYS_CONTEXT('USERENV', 'SESSION_USER');"
                             "CREATE VIEW ALL_{0} AS SELECT {2}, {1} FROM STANDIN_ALL_{0} V",
                             view, list, owners(view))
                     .c_str(),
                 nullptr, nullptr, nullptr);
  }
}

// SQL Language Reference, "ALTER TABLE", enable_disable_clause: a disabled constraint is not
// enforced and keeps its dictionary entry (STATUS DISABLED); enabled again, the rows are
// validated first (ORA-02298). Error Messages, ORA-02431 for a constraint there is none of.
sword AlterConstraintState(const std::string& upper, Error* error, bool& handled) {
  static const std::regex state(
      R"re(^\s*ALTER\s+TABLE\s+"?([A-Z0-9_$#]+)"?\s+(DISABLE|ENABLE)(?:\s+VALIDATE|\s+NOVALIDATE)?\s+CONSTRAINT\s+"?([A-Z0-9_$#]+)"?\s*;?\s*$)re");
  std::smatch m;
  handled = std::regex_match(upper, m, state);
  if (!handled) return OCI_SUCCESS;
  const std::string table = m[1], name = m[3];
  const auto found = ConstraintDefinition(name, table);
  if (found.empty())
    return Report(error, OCI_ERROR, 2431,
                  fmt::format("cannot disable constraint ({}) - no such constraint", name));
  if (Parse(found[0][0]).type != "R")
    return Report(error, OCI_ERROR, 600,
                  "internal error code, arguments: [stand-in: only foreign keys are disabled]");
  const std::string stored = StoredObjectName(TableOwner(table), name);
  if (m[2] == "DISABLE") {
    if (Disabled(stored)) return OCI_SUCCESS;
    if (sword s = Unenforce(stored, error); s != OCI_SUCCESS) return s;
    return RunSql(fmt::format("INSERT INTO {} VALUES ({})", kDisabled, TextLiteral(stored)), error);
  }
  if (!Disabled(stored)) return OCI_SUCCESS;
  // Enabled as it was made: the rows are validated again (ORA-02298 when a child has no parent).
  bool key = false;
  if (sword s = ExecuteKeyStatement(found[0][0], error, key, true); s != OCI_SUCCESS) return s;
  return RunSql(fmt::format("DELETE FROM {} WHERE NAME = {}", kDisabled, TextLiteral(stored)), error);
}

// SQL Language Reference, "DROP INDEX": [schema.]index, of the current schema without one (Error
// Messages, ORA-01418: specified index does not exist).
sword DropIndex(const std::string& upper, Error* error, bool& handled) {
  static const std::regex index(
      R"re(^\s*DROP\s+INDEX\s+((?:"[^"]+"|[A-Z0-9_$#]+)(?:\s*\.\s*(?:"[^"]+"|[A-Z0-9_$#]+))?)\s*;?\s*$)re");
  std::smatch m;
  handled = std::regex_match(upper, m, index);
  if (!handled) return OCI_SUCCESS;
  const SchemaName dropped = InSchema(m[1]);
  if (!NameUsed(Namespace::Index, dropped.owner, dropped.name))
    return Report(error, OCI_ERROR, 1418, "specified index does not exist");
  if (sword s =
          RunSql("DROP INDEX IF EXISTS " + Quoted(StoredObjectName(dropped.owner, dropped.name)), error);
      s != OCI_SUCCESS)
    return s;
  return RunSql(
      fmt::format("DELETE FROM STANDIN_DICTIONARY WHERE KIND = 'INDEX' AND OWNER = {} AND NAME = {}",
                  TextLiteral(dropped.owner), TextLiteral(dropped.name)),
      error);
}

// SQL Language Reference, "ALTER TABLE", drop_constraint_clause: a unique or primary key that a
// foreign key references is not dropped (ORA-02273); Error Messages, ORA-02443 for one there is
// none of.
sword DropConstraint(const std::string& upper, Error* error, bool& handled) {
  static const std::regex constraint(
      R"re(^\s*ALTER\s+TABLE\s+"?([A-Z0-9_$#]+)"?\s+DROP\s+CONSTRAINT\s+"?([A-Z0-9_$#]+)"?\s*;?\s*$)re");
  std::smatch m;
  handled = std::regex_match(upper, m, constraint);
  if (!handled) return OCI_SUCCESS;
  const std::string table = m[1], name = m[2];
  const auto found = ConstraintDefinition(name, table);
  if (found.empty())
    return Report(error, OCI_ERROR, 2443, "Cannot drop constraint  - nonexistent constraint");
  const std::string owner = TableOwner(table), stored = StoredObjectName(owner, name);
  const Parsed p = Parse(found[0][0]);
  if (p.type != "R") {
    for (const auto& c :
         Rows("SELECT TABLE_NAME, DEFINITION FROM STANDIN_DICTIONARY WHERE KIND = 'CONSTRAINT'", {})) {
      const Parsed other = Parse(c[1]);
      if (other.type == "R" && Upper(other.parent) == Upper(table) && Upper(c[0]) != Upper(table))
        return Report(error, OCI_ERROR, 2273, "this unique/primary key is referenced by some foreign keys");
    }
    for (const std::string& column : p.columns)
      for (const char* event : {"INSERT", "UPDATE"})
        if (sword s = RunSql(
                "DROP TRIGGER IF EXISTS " + Quoted("STANDIN_NN_" + stored + "_" + column + "_" + event),
                error);
            s != OCI_SUCCESS)
          return s;
    if (sword s = RunSql("DROP INDEX IF EXISTS " + Quoted(stored), error); s != OCI_SUCCESS) return s;
  }
  if (sword s = Unenforce(stored, error); s != OCI_SUCCESS) return s;
  return ForgetConstraint(owner, name, error);
}

// SQL Language Reference, "DROP TABLE": a table whose keys other tables' foreign keys reference is
// dropped only with CASCADE CONSTRAINTS, which drops those keys (ORA-02449 otherwise); its own
// indexes and constraints go with it.
sword BeforeDropTable(const std::string& table, bool cascadeConstraints, Error* error) {
  const auto constraints = Rows(
      "SELECT NAME, TABLE_NAME, DEFINITION, OWNER FROM STANDIN_DICTIONARY WHERE KIND = 'CONSTRAINT'", {});
  std::vector<std::pair<std::string, std::string>> gone;  // owner, name
  for (const auto& c : constraints) {
    const Parsed p = Parse(c[2]);
    const bool own = Upper(c[1]) == Upper(table);
    const bool referencing = p.type == "R" && Upper(p.parent) == Upper(table) && !own;
    if (referencing && !cascadeConstraints)
      return Report(error, OCI_ERROR, 2449, "unique/primary keys in table referenced by foreign keys");
    if (own || referencing) gone.emplace_back(c[3], c[0]);
  }
  for (const auto& [owner, name] : gone) {
    if (sword s = Unenforce(StoredObjectName(owner, name), error); s != OCI_SUCCESS) return s;
    if (sword s = ForgetConstraint(owner, name, error); s != OCI_SUCCESS) return s;
  }
  return OCI_SUCCESS;
}

}  // namespace standin
