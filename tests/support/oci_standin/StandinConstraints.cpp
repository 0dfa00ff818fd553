// Keys, indexes and foreign keys as Oracle builds them on a table that already holds rows: the
// rows are validated first (ORA-01449, ORA-02437, ORA-01452, ORA-02270, ORA-02298), then the
// constraint holds for every later write (ORA-00001, ORA-01400, ORA-02291, ORA-02292).
// Primary keys are remembered in a table of the stand-in's own, which a foreign key consults.
// Case-insensitive indexes are built on NLSSORT(col,'NLS_SORT=BINARY_CI'), a function SQLite
// gets here.

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <regex>
#include <set>

#include "StandinObjects.h"
#include "base/CaseFold.h"

namespace standin {

namespace {

// NLSSORT(value, 'NLS_SORT=...'): the value in the order of the named sort; BINARY_CI folds case.
void NlsSort(sqlite3_context* ctx, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::string value(reinterpret_cast<const char*>(sqlite3_value_text(args[0])),
                          sqlite3_value_bytes(args[0]));
  // NLSSORT's second argument, 'NLS_SORT=BINARY_CI' for the case-insensitive indexes.
  const char* sortParameter = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
  const std::string folded = sortParameter && Upper(sortParameter).find("BINARY_CI") != std::string::npos
                                 ? kestrel::FoldCaseText(value)
                                 : value;
  sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

void Prepare() {
  RegisterKeyFunctions(Db());
  sqlite3_exec(
      Db(),
      fmt::format("CREATE TABLE IF NOT EXISTS {} (NAME TEXT PRIMARY KEY, TBL TEXT, COLS TEXT)", kKeys)
          .c_str(),
      nullptr, nullptr, nullptr);
}

std::string Unquote(const std::string& name) {
  const std::string t = Trim(name);
  return t.size() >= 2 && t.front() == '"' && t.back() == '"' ? t.substr(1, t.size() - 2) : Upper(t);
}

std::vector<std::string> ColumnList(const std::string& list) {
  std::vector<std::string> columns;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    columns.push_back(Unquote(list.substr(start, comma - start)));
    if (comma == std::string::npos) return columns;
    start = comma + 1;
  }
}

std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

std::string Joined(const std::vector<std::string>& items, const std::string& separator,
                   const std::function<std::string(const std::string&)>& each) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : separator) + each(item);
  return out;
}

// The columns of `table` in upper case; empty when there is no such table.
std::vector<std::string> TableColumns(const std::string& table) {
  std::vector<std::string> columns;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), ("PRAGMA table_info(" + Quoted(table) + ")").c_str(), -1, &q, nullptr);
  while (q && sqlite3_step(q) == SQLITE_ROW)
    columns.push_back(Upper(reinterpret_cast<const char*>(sqlite3_column_text(q, 1))));
  sqlite3_finalize(q);
  return columns;
}

// Refuses a table that does not exist or a column it does not have (Error Messages, ORA-00942,
// ORA-00904).
sword CheckColumns(const std::string& table, const std::vector<std::string>& columns, Error* error) {
  const std::vector<std::string> present = TableColumns(table);
  if (present.empty()) return Report(error, OCI_ERROR, 942, "table or view does not exist");
  for (const std::string& c : columns)
    if (std::find(present.begin(), present.end(), c) == present.end())
      return Report(error, OCI_ERROR, 904, fmt::format("\"{}\": invalid identifier", c));
  return OCI_SUCCESS;
}

// Whether the query finds a row; SQLite's own failure comes back through `status`.
bool Finds(const std::string& sql, sword& status, Error* error) {
  sqlite3_stmt* q = nullptr;
  status = OCI_SUCCESS;
  if (sqlite3_prepare_v2(Db(), sql.c_str(), -1, &q, nullptr) != SQLITE_OK) {
    status = Report(error, OCI_ERROR, 600,
                    fmt::format("internal error code, arguments: [{}]", sqlite3_errmsg(Db())));
    sqlite3_finalize(q);
    return false;
  }
  const bool found = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return found;
}

// The triggers on `table` whose names are LIKE `pattern` ("\\" escapes), with their SQL.
std::vector<std::pair<std::string, std::string>> TriggersOn(const std::string& table, const char* pattern) {
  std::vector<std::pair<std::string, std::string>> triggers;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(
      Db(),
      "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND name LIKE ?2 ESCAPE '\\' "
      "AND upper(tbl_name) = upper(?1)",
      -1, &q, nullptr);
  sqlite3_bind_text(q, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 2, pattern, -1, SQLITE_STATIC);
  while (sqlite3_step(q) == SQLITE_ROW)
    triggers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
  sqlite3_finalize(q);
  return triggers;
}

// A trigger fires after those made later: the column-type triggers are made again, so that the
// checks of keys see each row as its columns hold it.
sword RenewTypeTriggers(const std::string& table, Error* error) {
  for (const auto& [name, sql] : TriggersOn(table, "ORA\\_TYPES\\_%")) {
    if (sword s = RunSql("DROP TRIGGER " + Quoted(name), error); s != OCI_SUCCESS) return s;
    if (sword s = RunSql(sql, error); s != OCI_SUCCESS) return s;
  }
  return OCI_SUCCESS;
}

// A constraint belongs to its table's schema (SQL Language Reference, "constraint": "the
// constraint is created in the same schema as the table"), whose namespace of constraints its name
// must be new in: ORA-02264 otherwise.
sword CheckConstraintName(const std::string& table, const std::string& name, Error* error) {
  if (NameUsed(Namespace::Constraint, TableOwner(table), name))
    return Report(error, OCI_ERROR, 2264, "name already used by an existing constraint");
  return OCI_SUCCESS;
}

// SQL Language Reference, "constraint", Primary Key Constraints: one per table (ORA-02260); its
// columns are NOT NULL, so rows holding a NULL there refuse it (ORA-01449) and later writes of one
// are refused (ORA-01400); the rows it finds must be unique (ORA-02437).
sword AddPrimaryKey(const std::string& table, const std::string& name,
                    const std::vector<std::string>& columns, Error* error) {
  if (sword s = CheckColumns(table, columns, error); s != OCI_SUCCESS) return s;
  if (sword s = CheckConstraintName(table, name, error); s != OCI_SUCCESS) return s;
  const std::string owner = TableOwner(table), stored = StoredObjectName(owner, name);
  sword s;
  if (Finds(fmt::format("SELECT 1 FROM {} WHERE upper(TBL) = upper({})", kKeys, TextLiteral(table)), s,
            error))
    return Report(error, OCI_ERROR, 2260, "table can have only one primary key");
  const std::string list = Joined(columns, ",", Quoted);
  const std::string keyList = Joined(columns, ",", [](const std::string& c) { return Quoted(c) + " COLLATE BINARY"; });
  if (Finds(fmt::format("SELECT 1 FROM {} WHERE {} LIMIT 1", Quoted(table),
                        Joined(columns, " OR ", [](const std::string& c) { return Quoted(c) + " IS NULL"; })),
            s, error))
    return Report(error, OCI_ERROR, 1449, "column contains NULL values; cannot alter to NOT NULL");
  // Keys compare as their binary index does, whatever the session's NLS_COMP.
  if (Finds(fmt::format("SELECT 1 FROM {} GROUP BY {} HAVING COUNT(*) > 1 LIMIT 1", Quoted(table), keyList), s,
            error))
    return Report(error, OCI_ERROR, 2437,
                  fmt::format("cannot validate ({}.{}) - primary key violated", owner, name));
  if (s != OCI_SUCCESS) return s;
  if (sword r = RunSql(
          fmt::format("CREATE UNIQUE INDEX {} ON {} ({})", Quoted(stored), Quoted(table), keyList), error);
      r != OCI_SUCCESS)
    return r;
  for (const std::string& c : columns) {
    for (const char* event : {"INSERT", "UPDATE"}) {
      const std::string sql = fmt::format(
          "CREATE TRIGGER {} AFTER {} ON {} WHEN NEW.{} IS NULL BEGIN SELECT RAISE(ABORT, 'ORA-01400: cannot "
          "insert NULL into (\"{}\".\"{}\".\"{}\")'); END",
          Quoted("STANDIN_NN_" + stored + "_" + c + "_" + event), event, Quoted(table), Quoted(c), owner,
          PlainTableName(table), c);
      if (sword r = RunSql(sql, error); r != OCI_SUCCESS) return r;
    }
  }
  return RunSql(
      fmt::format("INSERT INTO {} VALUES ({}, {}, {})", kKeys, TextLiteral(stored), TextLiteral(table),
                  TextLiteral(Joined(columns, ",", [](const std::string& c) { return c; }))),
      error);
}

// SQL Language Reference, "constraint", Foreign Key Constraints: as many columns as the parent's
// primary key (ORA-02256, ORA-02270 otherwise); the rows there are validated (ORA-02298), then a
// child without its parent is refused (ORA-02291), and so is deleting a parent that has children
// (ORA-02292) unless ON DELETE CASCADE deletes them; a child whose key holds a NULL is not
// checked.
sword AddForeignKey(const std::string& table, const std::string& name,
                    const std::vector<std::string>& columns, const std::string& parent,
                    const std::vector<std::string>& parentColumns, bool cascade, bool again, Error* error) {
  if (sword s = CheckColumns(table, columns, error); s != OCI_SUCCESS) return s;
  if (sword s = CheckColumns(parent, parentColumns, error); s != OCI_SUCCESS) return s;
  if (columns.size() != parentColumns.size())
    return Report(error, OCI_ERROR, 2256, "number of referencing columns must match referenced columns");
  // Enabled again, a key keeps the name it has.
  if (!again)
    if (sword s = CheckConstraintName(table, name, error); s != OCI_SUCCESS) return s;
  const std::string owner = TableOwner(table), stored = StoredObjectName(owner, name);
  // Only a primary key over exactly these columns, in any order, can be referenced.
  std::string keyColumns;
  {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(Db(), fmt::format("SELECT COLS FROM {} WHERE upper(TBL) = ?1", kKeys).c_str(), -1, &q,
                       nullptr);
    sqlite3_bind_text(q, 1, parent.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(q) == SQLITE_ROW) keyColumns = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    sqlite3_finalize(q);
  }
  const std::vector<std::string> key = ColumnList(keyColumns);
  if (keyColumns.empty() ||
      std::set(key.begin(), key.end()) != std::set(parentColumns.begin(), parentColumns.end()))
    return Report(error, OCI_ERROR, 2270, "no matching unique or primary key for this column-list");

  // A child row with a NULL in its key references nothing and is never checked.
  const auto orphan = [&](const std::string& row) {
    std::string match;
    for (size_t i = 0; i < columns.size(); ++i)
      match +=
          fmt::format("{}P.{} = {}.{} COLLATE BINARY", i ? " AND " : "", Quoted(parentColumns[i]), row,
                      Quoted(columns[i]));
    return Joined(columns, " AND ",
                  [&](const std::string& c) { return row + "." + Quoted(c) + " IS NOT NULL"; }) +
           fmt::format(" AND NOT EXISTS (SELECT 1 FROM {} P WHERE {})", Quoted(parent), match);
  };
  sword s;
  if (Finds(fmt::format("SELECT 1 FROM {} C WHERE {} LIMIT 1", Quoted(table), orphan("C")), s, error))
    return Report(error, OCI_ERROR, 2298,
                  fmt::format("cannot validate ({}.{}) - parent keys not found", owner, name));
  if (s != OCI_SUCCESS) return s;

  for (const char* event : {"INSERT", "UPDATE"}) {
    const std::string sql = fmt::format(
        "CREATE TRIGGER {} AFTER {} ON {} WHEN EXISTS (SELECT 1 FROM {} X WHERE X.rowid = NEW.rowid AND {}) "
        "BEGIN SELECT RAISE(ABORT, 'ORA-02291: integrity constraint ({}.{}) violated - parent key not "
        "found'); END",
        Quoted("STANDIN_FK_" + stored + "_" + event), event, Quoted(table), Quoted(table), orphan("X"), owner,
        name);
    if (sword r = RunSql(sql, error); r != OCI_SUCCESS) return r;
  }
  std::string children;
  for (size_t i = 0; i < columns.size(); ++i)
    children += fmt::format("{}{} = OLD.{} COLLATE BINARY", i ? " AND " : "", Quoted(columns[i]),
                            Quoted(parentColumns[i]));
  const std::string onDelete =
      cascade ? fmt::format("DELETE FROM {} WHERE {};", Quoted(table), children)
              : fmt::format(
                    "SELECT RAISE(ABORT, 'ORA-02292: integrity constraint ({}.{}) violated - child record "
                    "found') WHERE EXISTS (SELECT 1 FROM {} WHERE {});",
                    owner, name, Quoted(table), children);
  if (sword r = RunSql(fmt::format("CREATE TRIGGER {} AFTER DELETE ON {} BEGIN {} END",
                                   Quoted("STANDIN_FK_" + stored + "_DELETE"), Quoted(parent), onDelete),
                       error);
      r != OCI_SUCCESS)
    return r;
  if (sword r = RenewTypeTriggers(table, error); r != OCI_SUCCESS) return r;
  return RunSql(fmt::format("INSERT INTO {} VALUES ({}, '', '')", kKeys, TextLiteral(stored)), error);
}

// One entry of an index's list: a column, or NLSSORT of one; the column comes back in `column`.
bool IndexEntry(const std::string& entry, std::string& expression, std::string& column) {
  static const std::regex nlssort(
      R"(^\s*NLSSORT\s*\(\s*("[^"]+"|[A-Z_][A-Z0-9_$#]*)\s*,\s*'([^']*)'\s*\)\s*$)", std::regex::icase);
  std::smatch m;
  if (std::regex_match(entry, m, nlssort)) {
    column = Unquote(m[1]);
    expression = fmt::format("NLSSORT({}, '{}')", Quoted(column), m[2].str());
    return true;
  }
  column = Unquote(entry);
  expression = Quoted(column);
  return !column.empty();
}

// An index's list split at commas outside parentheses, each entry as IndexEntry writes it.
bool SplitEntries(const std::string& list, std::vector<std::string>& expressions,
                  std::vector<std::string>& columns) {
  std::string current;
  int depth = 0;
  for (size_t i = 0; i <= list.size(); ++i) {
    const char c = i < list.size() ? list[i] : ',';
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      std::string expression, column;
      if (!IndexEntry(current, expression, column)) return false;
      expressions.push_back(Upper(expression));
      columns.push_back(column);
      current.clear();
    } else {
      current += c;
    }
  }
  return true;
}

// The entries (upper case, as IndexEntry writes them) of every index and key of `table` in the
// dictionary: an index is refused over a list one of them already has.
std::vector<std::vector<std::string>> IndexedLists(const std::string& table) {
  static const std::regex key(R"(ADD\s+CONSTRAINT\s+\S+\s+(?:PRIMARY\s+KEY|UNIQUE)\s*\(([^)]*)\))");
  static const std::regex index(R"(^\s*CREATE\s+(?:UNIQUE\s+)?INDEX\s+\S+\s+ON\s+[^\s(]+\s*\(([\s\S]*)\)\s*;?\s*$)");
  std::vector<std::vector<std::string>> lists;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "SELECT DEFINITION FROM STANDIN_DICTIONARY WHERE TABLE_NAME = ?1", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(q) == SQLITE_ROW) {
    const std::string definition = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
    std::smatch m;
    if (!std::regex_search(definition, m, key) && !std::regex_search(definition, m, index)) continue;
    std::vector<std::string> entries, columns;
    if (SplitEntries(m[1], entries, columns)) lists.push_back(entries);
  }
  sqlite3_finalize(q);
  return lists;
}

// A unique index or key as Oracle's B-tree holds it: a row whose entries are all NULL is not in it,
// and a NULL entry beside others is a value like any other, so ('x', NULL) meets ('x', NULL) (SQL
// Language Reference, "CREATE INDEX": "Oracle Database does not index table rows in which all key
// columns are null"; "Unique Constraints": a composite unique key of partly null columns must be
// unique in its other columns). SQLite's unique index counts every NULL as different: each entry
// is indexed as the pair (is null, value), and all-NULL rows are left out.
std::string UniqueIndexSql(const std::string& name, const std::string& table,
                           const std::vector<std::string>& expressions) {
  if (expressions.size() == 1)
    return fmt::format("CREATE UNIQUE INDEX {} ON {} ({} COLLATE BINARY)", Quoted(name), Quoted(table),
                       expressions[0]);
  const std::string pairs = Joined(expressions, ", ", [](const std::string& e) {
    return fmt::format("({0}) IS NULL, ifnull({0}, 0) COLLATE BINARY", e);
  });
  const std::string allNull = Joined(expressions, " AND ", [](const std::string& e) { return "(" + e + ") IS NULL"; });
  return fmt::format("CREATE UNIQUE INDEX {} ON {} ({}) WHERE NOT ({})", Quoted(name), Quoted(table), pairs,
                     allNull);
}

// Whether the rows of `table` already hold two equal keys, all-NULL keys left out.
bool DuplicateKeys(const std::string& table, const std::vector<std::string>& expressions, sword& status,
                   Error* error) {
  const std::string list = Joined(expressions, ",", [](const std::string& e) { return e + " COLLATE BINARY"; });
  const std::string allNull = Joined(expressions, " AND ", [](const std::string& e) { return e + " IS NULL"; });
  return Finds(fmt::format("SELECT 1 FROM {} WHERE NOT ({}) GROUP BY {} HAVING COUNT(*) > 1 LIMIT 1",
                           Quoted(table), allNull, list),
               status, error);
}

sword AddUniqueKey(const std::string& table, const std::string& name, const std::vector<std::string>& columns,
                   Error* error) {
  if (sword s = CheckColumns(table, columns, error); s != OCI_SUCCESS) return s;
  if (sword s = CheckConstraintName(table, name, error); s != OCI_SUCCESS) return s;
  const std::string owner = TableOwner(table);
  std::vector<std::string> quoted;
  for (const std::string& c : columns) quoted.push_back(Quoted(c));
  sword s;
  // Error Messages, ORA-02299: "cannot validate (string.string) - duplicate keys found".
  if (DuplicateKeys(table, quoted, s, error))
    return Report(error, OCI_ERROR, 2299,
                  fmt::format("cannot validate ({}.{}) - duplicate keys found", owner, name));
  if (s != OCI_SUCCESS) return s;
  return RunSql(UniqueIndexSql(StoredObjectName(owner, name), table, quoted), error);
}

}  // namespace

sword RunSql(const std::string& sql, Error* error) {
  char* message = nullptr;
  if (sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string text = message ? message : "unknown";
    sqlite3_free(message);
    if (text.find("already exists") != std::string::npos)
      return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
    return Report(error, OCI_ERROR, 600, "internal error code, arguments: [" + text + "]");
  }
  return OCI_SUCCESS;
}

void RegisterKeyFunctions(sqlite3* db) {
  sqlite3_create_function(db, "NLSSORT", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, NlsSort, nullptr,
                          nullptr);
}

sword ExecuteKeyStatement(const std::string& sql, Error* error, bool& handled, bool again) {
  static const std::regex primary(
      R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ADD\s+CONSTRAINT\s+(\S+)\s+PRIMARY\s+KEY\s*\(([^)]*)\)\s*;?\s*$)",
      std::regex::icase);
  static const std::regex foreign(
      R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ADD\s+CONSTRAINT\s+(\S+)\s+FOREIGN\s+KEY\s*\(([^)]*)\)\s*REFERENCES\s+([^\s(]+)\s*\(([^)]*)\)(\s+ON\s+DELETE\s+CASCADE)?(\s+DEFERRABLE(\s+INITIALLY\s+(IMMEDIATE|DEFERRED))?)?\s*;?\s*$)",
      std::regex::icase);
  static const std::regex index(
      R"(^\s*CREATE\s+(UNIQUE\s+)?INDEX\s+(\S+)\s+ON\s+([^\s(]+)\s*\(([\s\S]*)\)\s*;?\s*$)",
      std::regex::icase);
  static const std::regex anyKey(
      R"(^\s*(ALTER\s+TABLE\s+\S+\s+ADD\s+CONSTRAINT|CREATE\s+(UNIQUE\s+)?INDEX)\b)", std::regex::icase);
  handled = std::regex_search(sql, anyKey);
  if (!handled) return OCI_SUCCESS;
  Prepare();
  static const std::regex uniqueKey(
      R"(^\s*ALTER\s+TABLE\s+(\S+)\s+ADD\s+CONSTRAINT\s+(\S+)\s+UNIQUE\s*\(([^)]*)\)\s*;?\s*$)",
      std::regex::icase);
  std::smatch m;
  if (std::regex_match(sql, m, uniqueKey)) {
    const std::string name = Unquote(m[2]);
    if (sword s = CheckName(name, NameKind::Plain, error); s != OCI_SUCCESS) return s;
    return AddUniqueKey(Unquote(m[1]), name, ColumnList(m[3]), error);
  }
  if (std::regex_match(sql, m, primary) || std::regex_match(sql, m, foreign)) {
    const std::string name = Unquote(m[2]);
    if (sword s = CheckName(name, NameKind::Plain, error); s != OCI_SUCCESS) return s;
    if (m.size() > 6 && m[4].matched)
      return AddForeignKey(Unquote(m[1]), name, ColumnList(m[3]), Unquote(m[4]), ColumnList(m[5]),
                           m[6].matched, again, error);
    return AddPrimaryKey(Unquote(m[1]), name, ColumnList(m[3]), error);
  }
  if (!std::regex_match(sql, m, index)) return Report(error, OCI_ERROR, 900, "invalid SQL statement");
  const bool unique = m[1].matched;
  const std::string name = Unquote(m[2]), table = Unquote(m[3]);
  if (sword s = CheckName(name, NameKind::Plain, error); s != OCI_SUCCESS) return s;
  std::vector<std::string> expressions, columns;
  if (!SplitEntries(m[4], expressions, columns)) return Report(error, OCI_ERROR, 936, "missing expression");
  if (sword s = CheckColumns(table, columns, error); s != OCI_SUCCESS) return s;
  // An index belongs to its table's schema here (SQL Language Reference, "CREATE INDEX": an index
  // without its schema is made in the current one, the table's when its name has none either), and
  // a name its namespace of indexes holds is "ORA-00955: name is already used by an existing
  // object" ("Database Object Names and Qualifiers", "Schema Object Namespaces"). A statement that
  // also names a column list already indexed meets two refusals, and Oracle documents no order
  // between ORA-00955 and ORA-01408: the stand-in gives the used name first, and no test may
  // depend on which one comes.
  const std::string owner = TableOwner(table), stored = StoredObjectName(owner, name);
  if (NameUsed(Namespace::Index, owner, name))
    return Report(error, OCI_ERROR, 955, "name is already used by an existing object");
  // SQL Language Reference, "CREATE INDEX": a second index on the same columns in the same order is
  // allowed only when it differs in type, partitioning or uniqueness and only one of them is
  // visible; the stand-in's indexes are all visible B-trees, so it is "ORA-01408: such column list
  // already indexed", a key's own index included. A list that merely starts the same is another.
  for (const std::vector<std::string>& other : IndexedLists(table))
    if (other == expressions) return Report(error, OCI_ERROR, 1408, "such column list already indexed");
  // SQL Language Reference, "CREATE INDEX", UNIQUE: the rows there must be unique already (Error
  // Messages, ORA-01452).
  if (unique) {
    sword s;
    if (DuplicateKeys(table, expressions, s, error))
      return Report(error, OCI_ERROR, 1452, "cannot CREATE UNIQUE INDEX; duplicate keys found");
    if (s != OCI_SUCCESS) return s;
    return RunSql(UniqueIndexSql(stored, table, expressions), error);
  }
  const std::string list = Joined(expressions, ",", [](const std::string& e) { return e + " COLLATE BINARY"; });
  return RunSql(fmt::format("CREATE INDEX {} ON {} ({})", Quoted(stored), Quoted(table), list), error);
}

}  // namespace standin
