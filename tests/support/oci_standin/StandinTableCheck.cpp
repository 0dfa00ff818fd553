// What Oracle's parser refuses in a CREATE TABLE before any row exists: names that are no valid
// identifier, a column without a type, sizes and scales outside a type's range. The stand-in's
// SQLite would take all of these, so they are refused here first, with Oracle's errors.

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <set>

#include "StandinObjects.h"

namespace standin {

namespace {

// Oracle's reserved words (V$RESERVED_WORDS with RESERVED = 'Y'): none may name a table or column
// unquoted.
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

// The whole number of `text` (blanks around it allowed), or nothing.
std::optional<long> WholeNumber(const std::string& text, bool signedAllowed) {
  const std::string t = Trim(text);
  size_t i = signedAllowed && !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size() || t.size() - i > 9) return std::nullopt;
  for (size_t k = i; k < t.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return std::nullopt;
  return std::stol(t);
}

// The refusal of one column definition, after its name.
std::optional<Refusal> TypeRefusal(const std::string& item, size_t i) {
  while (i < item.size() && std::isspace(static_cast<unsigned char>(item[i]))) ++i;
  size_t end = i;
  while (end < item.size() && (std::isalnum(static_cast<unsigned char>(item[end])) || item[end] == '_'))
    ++end;
  const std::string type = Upper(item.substr(i, end - i));
  static const std::set<std::string> sized = {"VARCHAR2", "VARCHAR", "NVARCHAR2", "RAW"};
  static const std::set<std::string> optionallySized = {"CHAR",    "NCHAR", "NUMBER",   "NUMERIC",
                                                        "DECIMAL", "FLOAT", "TIMESTAMP"};
  static const std::set<std::string> plain = {"DATE",    "CLOB", "NCLOB",    "BLOB",          "LONG",
                                              "INTEGER", "INT",  "SMALLINT", "BINARY_DOUBLE", "BINARY_FLOAT"};
  // An object type of the database is a column's type as well (SQL Language Reference, "CREATE
  // TABLE", "object_table" / user-defined types).
  if (!sized.contains(type) && !optionallySized.contains(type) && !plain.contains(type))
    return ObjectTypeExists(type) ? std::nullopt : std::optional(Refusal{902, "invalid datatype"});
  i = end;
  while (i < item.size() && std::isspace(static_cast<unsigned char>(item[i]))) ++i;
  const bool open = i < item.size() && item[i] == '(';
  if (!open) {
    if (sized.contains(type)) return Refusal{906, "missing left parenthesis"};
    return std::nullopt;
  }
  if (plain.contains(type)) return std::nullopt;  // left to SQLite, which keeps it
  const size_t close = item.find(')', i);
  if (close == std::string::npos) return Refusal{907, "missing right parenthesis"};
  std::string inside = Upper(item.substr(i + 1, close - i - 1));
  if (type == "NUMBER" || type == "NUMERIC" || type == "DECIMAL") {
    const size_t comma = inside.find(',');
    const auto precision = WholeNumber(inside.substr(0, comma), false);
    if (!precision) return Refusal{907, "missing right parenthesis"};
    if (*precision < 1 || *precision > 38)
      return Refusal{1727, "numeric precision specifier is out of range (1 to 38)"};
    if (comma != std::string::npos) {
      const auto scale = WholeNumber(inside.substr(comma + 1), true);
      if (!scale) return Refusal{907, "missing right parenthesis"};
      if (*scale < -84 || *scale > 127)
        return Refusal{1728, "numeric scale specifier is out of range (-84 to 127)"};
    }
    return std::nullopt;
  }
  for (const char* unit : {" CHAR", " BYTE"})
    if (inside.ends_with(unit)) inside.resize(inside.size() - 5);
  const auto size = WholeNumber(inside, false);
  if (!size) return Refusal{907, "missing right parenthesis"};
  if (type == "FLOAT")
    return *size < 1 || *size > 126
               ? std::optional(Refusal{1724, "floating point precision is out of range (1 to 126)"})
               : std::nullopt;
  if (type == "TIMESTAMP")
    return *size > 9 ? std::optional(Refusal{30088, "datetime/interval precision is out of range"})
                     : std::nullopt;
  if (*size == 0) return Refusal{1723, "zero-length columns are not allowed"};
  const long limit = sized.contains(type) && type != "RAW" ? 4000 : 2000;
  if (*size > limit) return Refusal{910, "specified length too long for its datatype"};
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
    if (auto r = TypeRefusal(item, k)) return Report(error, OCI_ERROR, r->code, r->text);
  }
  return OCI_SUCCESS;
}

}  // namespace standin
