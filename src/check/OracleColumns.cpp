#include "check/OracleColumns.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "base/TextUtil.h"
#include "tables/TableScript.h"

namespace kestrel {

namespace {

// Oracle's reserved words: none may name a table or column unquoted.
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

bool IdentifierByte(unsigned char c, bool first) {
  if (std::isalpha(c) || c >= 0x80) return true;
  return !first && (std::isdigit(c) || c == '_' || c == '$' || c == '#');
}

std::optional<long> WholeNumber(const std::string& text, bool signedAllowed) {
  const std::string t = Trim(text);
  const size_t i = signedAllowed && !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size() || t.size() - i > 9) return std::nullopt;
  for (size_t k = i; k < t.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return std::nullopt;
  return std::stol(t);
}

bool Space(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The clause after its name: the type word and what stands in its parentheses.
std::optional<std::string> JudgeType(const std::string& clause, size_t i, OracleColumn& column) {
  while (i < clause.size() && Space(clause[i])) ++i;
  size_t end = i;
  while (end < clause.size() && (std::isalnum(static_cast<unsigned char>(clause[end])) || clause[end] == '_'))
    ++end;
  const std::string type = UpperAscii(clause.substr(i, end - i));
  using K = OracleColumn::Kind;
  static const std::vector<std::pair<std::string, K>> kinds = {
      {"VARCHAR2", K::VarChar2},   {"CHAR", K::Char},   {"RAW", K::Raw},
      {"NUMBER", K::Number},       {"FLOAT", K::Float}, {"DATE", K::Date},
      {"TIMESTAMP", K::Timestamp}, {"CLOB", K::Clob},   {"BLOB", K::Blob}};
  auto found = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == type; });
  // The type table of Create Tables writes no other word; anything else stands where a type must.
  if (found == kinds.end()) return "ORA-00902: invalid datatype";
  column.kind = found->second;
  i = end;
  while (i < clause.size() && Space(clause[i])) ++i;
  const bool open = i < clause.size() && clause[i] == '(';
  const bool sized = column.kind == K::VarChar2 || column.kind == K::Raw;
  if (!open) {
    if (sized) return "ORA-00906: missing left parenthesis";
    column.size = 1;  // CHAR alone
    column.precision = column.kind == K::Float ? 126 : 38;  // FLOAT alone is FLOAT(126), in bits
    column.scale = 0;
    return std::nullopt;
  }
  const size_t close = clause.find(')', i);
  if (close == std::string::npos) return "ORA-00907: missing right parenthesis";
  std::string inside = UpperAscii(clause.substr(i + 1, close - i - 1));
  if (column.kind == K::Number) {
    const size_t comma = inside.find(',');
    const auto precision = WholeNumber(inside.substr(0, comma), false);
    if (!precision) return "ORA-00907: missing right parenthesis";
    if (*precision < 1 || *precision > 38)
      return "ORA-01727: numeric precision specifier is out of range (1 to 38)";
    column.precision = static_cast<int>(*precision);
    if (comma != std::string::npos) {
      const auto scale = WholeNumber(inside.substr(comma + 1), true);
      if (!scale) return "ORA-00907: missing right parenthesis";
      if (*scale < -84 || *scale > 127)
        return "ORA-01728: numeric scale specifier is out of range (-84 to 127)";
      column.scale = static_cast<int>(*scale);
    }
    return std::nullopt;
  }
  if (column.kind != K::VarChar2 && column.kind != K::Char && column.kind != K::Raw)
    return std::nullopt;  // the type table adds no parentheses to the others
  if (column.kind != K::Raw) {
    // Without a qualifier the session decides, and a SYS session makes bytes whatever it set.
    column.characters = false;
    for (const char* unit : {" CHAR", " BYTE"}) {
      const size_t end = inside.find_last_not_of(' ');
      if (end != std::string::npos && inside.substr(0, end + 1).ends_with(unit)) {
        column.characters = unit[1] == 'C';
        inside.resize(end + 1 - 5);
      }
    }
  }
  const auto size = WholeNumber(inside, false);
  if (!size) return "ORA-00907: missing right parenthesis";
  if (*size == 0) return "ORA-01723: zero-length columns are not allowed";
  if (*size > (column.kind == K::VarChar2 ? 4000 : 2000))
    return "ORA-00910: specified length too long for its datatype";
  column.size = static_cast<int>(*size);
  return std::nullopt;
}

}  // namespace

NameLimit NameLimitFor(const std::optional<std::string>& compatible) {
  NameLimit limit;
  if (!compatible) return limit;
  int major = 0, minor = 0;
  if (std::sscanf(compatible->c_str(), "%d.%d", &major, &minor) != 2 || major <= 0) return limit;
  limit.known = true;
  limit.bytes = major > 12 || (major == 12 && minor >= 2) ? NameLimit::kFrom122 : NameLimit::kBefore122;
  return limit;
}

std::optional<std::string> IdentifierRefusal(const std::string& name, bool table, const NameLimit& names) {
  const std::string invalid =
      table ? "ORA-00903: invalid table name" : "ORA-00904: \"" + UpperAscii(name) + "\": invalid identifier";
  if (name.empty()) return invalid;
  if (name.size() > static_cast<size_t>(names.bytes)) return "ORA-00972: identifier is too long";
  for (size_t i = 0; i < name.size(); ++i)
    if (!IdentifierByte(static_cast<unsigned char>(name[i]), i == 0)) return invalid;
  if (ReservedWords().contains(UpperAscii(name))) return invalid;
  return std::nullopt;
}

const OracleColumn* TableShape::Find(const std::string& name) const {
  for (const OracleColumn& c : columns)
    if (SameTextAscii(c.name, name)) return &c;
  return nullptr;
}

TableShape ShapeOfTable(const std::string& table, const std::vector<StructureRow>& rows, const NameLimit& names) {
  TableShape shape;
  shape.name = table;
  if (auto refusal = IdentifierRefusal(table, true, names)) {
    shape.refusal = refusal;
    return shape;
  }
  if (names.Warns(table)) shape.longNames.push_back(UpperAscii(table));
  for (const StructureRow& row : rows) {
    const std::string clause = ColumnClause(row.fieldName, row.dataType, row.size, row.dec, row.defaultValue);
    // The name is what stands before the first blank of the clause.
    const size_t blank = clause.find(' ');
    OracleColumn column;
    column.name = UpperAscii(clause.substr(0, blank));
    std::optional<std::string> refusal = IdentifierRefusal(clause.substr(0, blank), false, names);
    if (!refusal && names.Warns(column.name)) shape.longNames.push_back(column.name);
    if (!refusal) refusal = JudgeType(clause, blank, column);
    if (refusal) {
      shape.refusal = refusal;
      shape.refusedColumn = Trim(row.fieldName);
      return shape;
    }
    shape.columns.push_back(column);
  }
  return shape;
}

}  // namespace kestrel
