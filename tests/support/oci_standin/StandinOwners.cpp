// Objects belong to a schema. Oracle Database SQL Language Reference, "Database Object Names and
// Qualifiers": an object is named "schema.object"; a name without its schema is looked up in the
// current schema (ALTER SESSION SET CURRENT_SCHEMA), and another schema's object is not found that
// way; "Schema Object Namespaces": every schema has namespaces of its own, so two schemas may each
// hold an object of the same name. The stand-in keeps each table's and view's owner in
// STANDIN_OWNERS; one keeps its own name in SQLite unless another schema's object has it already,
// and is then held as OWNER$$NAME: names are resolved to the object of the right schema before
// SQLite sees the statement. Sequences, stored units, temporary tables and the dictionary's indexes
// and constraints carry their OWNER; SQLite holds an index or constraint as OWNER$$NAME.

#include <fmt/format.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "StandinObjects.h"

namespace standin {

namespace {

std::optional<std::string> RecordedOwner(const std::string& table) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(Db(), "SELECT OWNER FROM STANDIN_OWNERS WHERE NAME = ?1", -1, &q, nullptr) != SQLITE_OK)
    return std::nullopt;
  sqlite3_bind_text(q, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  std::optional<std::string> owner;
  if (sqlite3_step(q) == SQLITE_ROW && sqlite3_column_text(q, 0))
    owner = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
  sqlite3_finalize(q);
  return owner;
}

// STANDIN_NAME(table): the name the dictionary views show.
void NameFunction(sqlite3_context* ctx, int, sqlite3_value** args) {
  const unsigned char* name = sqlite3_value_text(args[0]);
  if (!name) return sqlite3_result_null(ctx);
  const std::string plain = PlainTableName(reinterpret_cast<const char*>(name));
  sqlite3_result_text(ctx, plain.c_str(), static_cast<int>(plain.size()), SQLITE_TRANSIENT);
}

// STANDIN_OWNER(table): the owner the dictionary views show.
void OwnerFunction(sqlite3_context* ctx, int, sqlite3_value** args) {
  const unsigned char* name = sqlite3_value_text(args[0]);
  if (!name) return sqlite3_result_null(ctx);
  const std::string owner = TableOwner(reinterpret_cast<const char*>(name));
  sqlite3_result_text(ctx, owner.c_str(), static_cast<int>(owner.size()), SQLITE_TRANSIENT);
}

// SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA' | 'SESSION_USER') (Oracle Database SQL Language
// Reference, SYS_CONTEXT).
void SysContext(sqlite3_context* ctx, int, sqlite3_value** args) {
  const unsigned char* key = sqlite3_value_text(args[1]);
  if (!key) return sqlite3_result_null(ctx);
  const std::string what = Upper(reinterpret_cast<const char*>(key));
  const SvcCtx* svc = Global().running;
  std::string value;
  if (what == "CURRENT_SCHEMA")
    value = CurrentSchema(svc);
  else if (what == "SESSION_USER" || what == "CURRENT_USER")
    value = SessionUser(svc);
  else
    return sqlite3_result_null(ctx);
  sqlite3_result_text(ctx, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// A table of a schema whose name another schema's table holds already is kept as
// OWNER$$NAME.
constexpr const char* kOwnSeparator = "$$";

// Whether SQLite holds a table or view of that name.
bool SqliteTable(const std::string& name) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(
      Db(), "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE", -1,
      &q, nullptr);
  sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return found;
}

// The table or view `name` of schema `owner` as SQLite holds it.
std::optional<std::string> StorageOf(const std::string& owner, const std::string& name) {
  if (SqliteTable(name)) {
    const std::optional<std::string> recorded = RecordedOwner(name);
    if (!recorded || *recorded == owner) return name;
  }
  const std::string own = owner + kOwnSeparator + name;
  if (SqliteTable(own)) return own;
  return std::nullopt;
}

// Words after which a table's name does not follow.
bool IsKeyword(const std::string& word) {
  return word == "SELECT" || word == "WHERE" || word == "SET" || word == "VALUES" || word == "DUAL";
}

bool IdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// The name at `i` (plain or quoted): its dictionary form, and where it ends.
std::optional<std::string> NameAt(const std::string& sql, size_t i, size_t& end) {
  if (i >= sql.size()) return std::nullopt;
  if (sql[i] == '"') {
    const size_t close = sql.find('"', i + 1);
    if (close == std::string::npos) return std::nullopt;
    end = close + 1;
    return sql.substr(i + 1, close - i - 1);
  }
  if (!std::isalpha(static_cast<unsigned char>(sql[i]))) return std::nullopt;
  end = i;
  while (end < sql.size() && IdentifierChar(sql[end])) ++end;
  return Upper(sql.substr(i, end - i));
}

// Whether the query, its ?1 and ?2 bound to `first` and `second`, finds a row.
bool Found(const char* sql, const std::string& first, const std::string& second) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(Db(), sql, -1, &q, nullptr) != SQLITE_OK) {
    sqlite3_finalize(q);
    return false;
  }
  sqlite3_bind_text(q, 1, first.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 2, second.c_str(), -1, SQLITE_TRANSIENT);
  const bool found = sqlite3_step(q) == SQLITE_ROW;
  sqlite3_finalize(q);
  return found;
}

std::vector<std::string> Names(const char* sql, const std::string& owner) {
  std::vector<std::string> names;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), sql, -1, &q, nullptr);
  sqlite3_bind_text(q, 1, owner.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(q) == SQLITE_ROW)
    names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
  sqlite3_finalize(q);
  return names;
}

// A name's part as Oracle keeps it: upper case unless quoted.
std::string Kept(const std::string& part) {
  const std::string t = Trim(part);
  return t.size() >= 2 && t.front() == '"' && t.back() == '"' ? t.substr(1, t.size() - 2) : Upper(t);
}

}  // namespace

void OpenOwners(sqlite3* db) {
  sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS STANDIN_OWNERS (NAME TEXT PRIMARY KEY, OWNER TEXT)", nullptr,
               nullptr, nullptr);
  sqlite3_create_function(db, "STANDIN_NAME", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, NameFunction,
                          nullptr, nullptr);
  sqlite3_create_function(db, "STANDIN_OWNER", 1, SQLITE_UTF8, nullptr, OwnerFunction, nullptr, nullptr);
  sqlite3_create_function(db, "SYS_CONTEXT", 2, SQLITE_UTF8, nullptr, SysContext, nullptr, nullptr);
}

void RecordOwner(const std::string& stored, const std::string& owner) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "INSERT OR REPLACE INTO STANDIN_OWNERS VALUES (?1, ?2)", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, stored.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(q, 2, owner.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(q);
  sqlite3_finalize(q);
}

void ForgetOwner(const std::string& table) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "DELETE FROM STANDIN_OWNERS WHERE NAME = ?1 COLLATE NOCASE", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(q);
  sqlite3_finalize(q);
}

std::string TableOwner(const std::string& table) {
  return RecordedOwner(table).value_or(CurrentSchema(Global().running));
}

std::string WithoutOwners(const std::string& sql) {
  std::string out;
  out.reserve(sql.size());
  std::string previous, beforePrevious;  // the last two words, upper case
  bool index = false;  // CREATE INDEX: the name after ON is a table's
  const auto word = [&](const std::string& w) {
    index = index || w == "INDEX";
    beforePrevious = previous;
    previous = w;
  };
  const std::string schema = CurrentSchema(Global().running);
  for (size_t i = 0; i < sql.size();) {
    const char c = sql[i];
    if (c == '\'') {
      const size_t close = sql.find('\'', i + 1);
      const size_t end = close == std::string::npos ? sql.size() : close + 1;
      out.append(sql, i, end - i);
      i = end;
      continue;
    }
    size_t end = i;
    const bool startsName = (c == '"' || std::isalpha(static_cast<unsigned char>(c))) &&
                            (i == 0 || (!IdentifierChar(sql[i - 1]) && sql[i - 1] != '.'));
    const std::optional<std::string> name = startsName ? NameAt(sql, i, end) : std::nullopt;
    if (!name) {
      out += c;
      ++i;
      continue;
    }
    size_t objectEnd = end;
    const std::optional<std::string> object =
        end < sql.size() && sql[end] == '.' ? NameAt(sql, end + 1, objectEnd) : std::nullopt;
    const bool creating = previous == "TABLE" && beforePrevious == "CREATE";
    if (object && UserExists(*name)) {
      // OWNER.NAME: that owner's table; another's of that name is not found (ORA-00942); a name
      // that is no table (a sequence, a package) loses its owner, unless a third part follows
      // (OWNER.SEQUENCE.NEXTVAL), which keeps it for the sequence's own rewriting.
      const std::optional<std::string> stored = StorageOf(*name, *object);
      if (creating && !stored)
        out += NewStoredName(*name, *object);
      else if (stored && *stored != *object)
        out += *stored;
      else if (stored)
        out.append(sql, end + 1, objectEnd - end - 1);
      else if (objectEnd < sql.size() && sql[objectEnd] == '.')
        out.append(sql, i, objectEnd - i);
      else if (SqliteTable(*object))
        out += fmt::format("\"STANDIN$OTHER_SCHEMA\".\"{}\"", *object);
      else
        out.append(sql, end + 1, objectEnd - end - 1);
      i = objectEnd;
      word(*object);
      continue;
    }
    const bool tablePosition = previous == "FROM" || previous == "JOIN" || previous == "INTO" ||
                               previous == "UPDATE" || previous == "TABLE" || previous == "REFERENCES" ||
                               (previous == "ON" && index);
    if (!object && tablePosition && !IsKeyword(*name)) {
      const std::optional<std::string> stored = StorageOf(schema, *name);
      if (creating && !stored && SqliteTable(*name)) {
        // The name is another schema's table: this schema's is held under a name of its own.
        out += schema + kOwnSeparator + *name;
      } else if (stored && *stored != *name) {
        out += *stored;
      } else if (stored) {
        out.append(sql, i, end - i);
      } else if (!creating && SqliteTable(*name)) {
        out += fmt::format("\"STANDIN$OTHER_SCHEMA\".\"{}\"", *name);
      } else {
        out.append(sql, i, end - i);
      }
      word(*name);
      i = end;
      continue;
    }
    out.append(sql, i, end - i);
    word(*name);
    i = end;
  }
  return out;
}

std::string PlainTableName(const std::string& stored) {
  const size_t at = stored.find(kOwnSeparator);
  return at == std::string::npos ? stored : stored.substr(at + std::strlen(kOwnSeparator));
}

std::optional<std::string> StoredTable(const std::string& owner, const std::string& name) {
  return StorageOf(owner, name);
}

std::string NewStoredName(const std::string& owner, const std::string& name) {
  return SqliteTable(name) ? owner + kOwnSeparator + name : name;
}

SchemaName InSchema(const std::string& text) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == '.' && !quoted) return {Kept(text.substr(0, i)), Kept(text.substr(i + 1))};
  }
  return {CurrentSchema(Global().running), Kept(text)};
}

bool NameUsed(Namespace space, const std::string& owner, const std::string& name) {
  switch (space) {
    case Namespace::Object:
      // Tables, views and temporary tables are SQLite's tables and views.
      return StorageOf(owner, name).has_value() ||
             Found(
                 "SELECT 1 FROM STANDIN_SEQUENCES WHERE OWNER = ?1 AND NAME = ?2 UNION ALL SELECT 1 FROM "
                 "STANDIN_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE NOT IN ('PACKAGE BODY', 'TYPE BODY', "
                 "'TRIGGER')",
                 owner, name);
    case Namespace::Index:
      return Found("SELECT 1 FROM STANDIN_DICTIONARY WHERE KIND = 'INDEX' AND OWNER = ?1 AND NAME = ?2",
                   owner, name);
    case Namespace::Constraint:
      return Found("SELECT 1 FROM STANDIN_DICTIONARY WHERE KIND = 'CONSTRAINT' AND OWNER = ?1 AND NAME = ?2",
                   owner, name);
    case Namespace::Trigger:
      return Found("SELECT 1 FROM STANDIN_UNITS WHERE OWNER = ?1 AND NAME = ?2 AND TYPE = 'TRIGGER'", owner,
                   name);
  }
  return false;
}

std::string StoredObjectName(const std::string& owner, const std::string& name) {
  return owner + kOwnSeparator + name;
}

sword DropUserObjects(const std::string& user, bool cascade, Error* error) {
  // Tables, not the views of units and temporary tables, which go with their kind.
  const std::vector<std::string> tables = Names(
      "SELECT O.NAME FROM STANDIN_OWNERS O JOIN sqlite_master M ON M.name = O.NAME AND M.type = 'table' "
      "WHERE O.OWNER = ?1 AND O.NAME NOT IN (SELECT 'STANDIN_TT_' || T.NAME FROM STANDIN_TEMPORARY T)",
      user);
  const std::vector<std::string> others = Names(
      "SELECT NAME FROM STANDIN_SEQUENCES WHERE OWNER = ?1 UNION ALL SELECT NAME FROM STANDIN_UNITS WHERE "
      "OWNER = ?1 UNION ALL SELECT NAME FROM STANDIN_TEMPORARY WHERE OWNER = ?1",
      user);
  // Oracle Database SQL Language Reference, DROP USER: "You must specify CASCADE to drop the
  // schema" of a user who owns objects (ORA-01922: CASCADE must be specified to drop 'name'); with
  // it, "Oracle Database drops all of the user's schema objects".
  if ((!tables.empty() || !others.empty()) && !cascade)
    return Report(error, OCI_ERROR, 1922, "CASCADE must be specified to drop '" + user + "'");
  // A table's indexes and constraints are its owner's and go with it.
  for (const std::string& table : tables)
    if (sword s = DropTable(table, true, error); s != OCI_SUCCESS) return s;
  if (sword s = DropTemporaryTables(user, error); s != OCI_SUCCESS) return s;
  if (sword s = DropUnits(user, error); s != OCI_SUCCESS) return s;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(Db(), "DELETE FROM STANDIN_SEQUENCES WHERE OWNER = ?1", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, user.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(q);
  sqlite3_finalize(q);
  InvalidateUnits();
  return OCI_SUCCESS;
}

}  // namespace standin
