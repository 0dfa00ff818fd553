// What Oracle's parser refuses in a CREATE TABLE before any row exists: names that are no valid
// identifier, a column without a type, sizes and scales outside a type's range (read by the
// stand-in's own type reader, StandinColumnType.h). The stand-in's SQLite would take all of these,
// so they are refused here first, with Oracle's errors (SQL Language Reference, "Database Object
// Names and Qualifiers": a nonquoted identifier begins with a letter, holds letters, digits, _, $
// and #, and is no reserved word ("Oracle SQL Reserved Words"); "CREATE TABLE" for the column list;
// Error Messages, ORA-00903, ORA-00904, ORA-00906, ORA-00907).

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <set>

#include "StandinColumnType.h"
#include "StandinObjects.h"

namespace standin {

namespace {

// Oracle's reserved words (SQL Language Reference, "Oracle SQL Reserved Words"; Database
// Reference, V$RESERVED_WORDS with RESERVED = 'Y'): none may name a table or column unquoted.
const std::set<std::string>& ReservedWords() {
  static const std::set<std::string> words = {
      "ACCESS",    "ADD",      "ALL",        "ALTER",      "AND",      "ANY",        "AS",
      "ASC",       "AUDIT",    "BETWEEN",    "BY",         "CHAR",     "CHECK",      "CLUSTER",
      "COLUMN",    "COMMENT",  "COMPRESS",   "CONNECT",    "CREATE",   "CURRENT",    "DATE",
      "DECIMAL",   "DEFAULT",  "DELETE",     "DESC",       "DISTINCT", "DROP",       "ELSE",
      "EXCLUSIVE", "EXISTS",   "FILE",       "FLOAT",      "FOR",      "FROM",       "GRANT",
      "GROUP",     "HAVING",   "IDENTIFIED", "IMMEDIATE",  "IN",       "INCREMENT",  "INDEX",
      "INITIAL",   "INSERT",   "INTEGER",    "INTERSECT",  "INTO",     "IS",         "LEVEL",
      "LIKE",      "LOCK",     "LONG",       "MAXEXTENTS", "MINUS",    "MLSLABEL",   "MODE",
      "MODIFY",    "NOAUDIT",  "NOCOMPRESS", "NOT",        "NOWAIT",   "NULL",       "NUMBER",
      "OF",        "OFFLINE",  "ON",         "ONLINE",     "OPTION",   "OR",         "ORDER",
      "PCTFREE",   "PRIOR",    "PRIVILEGES", "PUBLIC",     "RAW",      "RENAME",     "RESOURCE",
      "REVOKE",    "ROW",      "ROWID",      "ROWNUM",     "ROWS",     "SELECT",     "SESSION",
      "SET",       "SHARE",    "SIZE",       "SMALLINT",   "START",    "SUCCESSFUL", "SYNONYM",
      "SYSDATE",   "TABLE",    "THEN",       "TO",         "TRIGGER",  "UID",        "UNION",
      "UNIQUE",    "UPDATE",   "USER",       "VALIDATE",   "VALUES",   "VARCHAR",    "VARCHAR2",
      "VIEW",      "WHENEVER", "WHERE",      "WITH"};
  return words;
}

struct Refusal {
  sb4 code;
  std::string text;
};

bool IdentifierByte(unsigned char c, bool first) {
  if (std::isalpha(c) || c >= 0x80) return true;
  return !first && (std::isdigit(c) || c == '_' || c == '$' || c == '#');
}

// The name at `i` (quoted or not), moving `i` past it; empty when none stands there.
std::string TakeName(const std::string& s, size_t& i, bool& quoted) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  quoted = i < s.size() && s[i] == '"';
  const size_t begin = i;
  if (quoted) {
    const size_t end = s.find('"', i + 1);
    i = end == std::string::npos ? s.size() : end + 1;
    return s.substr(begin, i - begin);
  }
  while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '(' && s[i] != ')' &&
         s[i] != ',')
    ++i;
  return s.substr(begin, i - begin);
}

// Why Oracle refuses `name` as a table name (`table`) or column name; nothing when it takes it.
std::optional<Refusal> NameRefusal(const std::string& name, bool quoted, bool table) {
  const std::string bare = quoted ? name.substr(1, name.size() >= 2 ? name.size() - 2 : 0) : name;
  const Refusal invalid = table ? Refusal{903, "invalid table name"}
                                : Refusal{904, fmt::format("\"{}\": invalid identifier", Upper(bare))};
  if (bare.empty()) return invalid;
  if (bare.size() > NameLimit(NameKind::Plain)) return Refusal{972, "identifier is too long"};
  if (quoted) return std::nullopt;
  for (size_t i = 0; i < bare.size(); ++i)
    if (!IdentifierByte(static_cast<unsigned char>(bare[i]), i == 0)) return invalid;
  if (ReservedWords().contains(Upper(bare))) return invalid;
  return std::nullopt;
}

// The refusal of one column definition, after its name.
std::optional<Refusal> ColumnTypeRefusal(const std::string& item, size_t i) {
  // The semantics changes no refusal.
  const auto type = ReadColumnType(std::string_view(item).substr(i), LengthSemantics::Byte);
  if (const auto* refusal = std::get_if<TypeRefusal>(&type)) {
    // An object type of the database is a column's type as well (SQL Language Reference, "CREATE
    // TABLE", "object_table" / user-defined types): [OWNER.]TYPE, of the current schema without one.
    if (refusal->code == 902) {
      while (i < item.size() && std::isspace(static_cast<unsigned char>(item[i]))) ++i;
      size_t end = i;
      while (end < item.size() &&
             (std::isalnum(static_cast<unsigned char>(item[end])) || item[end] == '_' || item[end] == '.'))
        ++end;
      const SchemaName type = InSchema(item.substr(i, end - i));
      if (ObjectTypeExists(type.owner, type.name)) return std::nullopt;
    }
    return Refusal{refusal->code, refusal->text};
  }
  return std::nullopt;
}

// Pieces of a list at its top-level commas, outside parentheses and quotes.
std::vector<std::string> Items(const std::string& list) {
  std::vector<std::string> items(1);
  int depth = 0;
  char quote = 0;
  for (char c : list) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      items.emplace_back();
      continue;
    }
    items.back() += c;
  }
  return items;
}

}  // namespace

sword CheckCreateTable(const std::string& sql, Error* error) {
  std::string upper = Upper(sql);
  size_t i = upper.find("TABLE");
  if (i == std::string::npos) return OCI_SUCCESS;
  i += 5;
  bool quoted = false;
  const std::string table = TakeName(sql, i, quoted);
  if (auto r = NameRefusal(table, quoted, true)) return Report(error, OCI_ERROR, r->code, r->text);
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  if (i >= sql.size() || sql[i] != '(') return Report(error, OCI_ERROR, 906, "missing left parenthesis");
  const size_t close = sql.find_last_of(')');
  if (close == std::string::npos || close < i)
    return Report(error, OCI_ERROR, 907, "missing right parenthesis");
  for (const std::string& item : Items(sql.substr(i + 1, close - i - 1))) {
    const std::string first = Upper(Trim(item)).substr(0, Trim(item).find_first_of(" \t\r\n("));
    if (first == "CONSTRAINT" || first == "PRIMARY" || first == "UNIQUE" || first == "CHECK" ||
        first == "FOREIGN")
      continue;
    size_t k = 0;
    const std::string column = TakeName(item, k, quoted);
    if (auto r = NameRefusal(column, quoted, false)) return Report(error, OCI_ERROR, r->code, r->text);
    if (auto r = ColumnTypeRefusal(item, k)) return Report(error, OCI_ERROR, r->code, r->text);
  }
  return OCI_SUCCESS;
}

}  // namespace standin
