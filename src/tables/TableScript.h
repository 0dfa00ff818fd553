#pragma once
// Texts of Create Tables: the drop block and the create table statement of one table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

// The anonymous block that drops `table` when the current schema holds it (one line, no break).
std::string TableDropBlock(const std::string& table);

// The type text for an Oracle type word: the trimmed word, with "(size char)" for char and
// varchar2, "(size)" for raw and "(size,dec)" for number; size and dec are written exactly as
// given. A word outside the known types (compared trimmed, ASCII lower-cased) gives "".
std::string ColumnTypeText(const std::string& dataType, const std::string& size, const std::string& dec);

// The column a clause makes, as Oracle's dictionary (ALL_TAB_COLUMNS) would then describe it.
struct CreatedColumn {
  std::string name;  // trimmed, upper case
  std::string type;  // the type word, upper case; "" for a word outside the known types
  std::optional<int64_t> length;     // VARCHAR2, CHAR: characters; RAW: bytes
  std::optional<int64_t> precision;  // NUMBER
  std::optional<int64_t> scale;      // NUMBER
  bool characters = false;           // VARCHAR2, CHAR: character length semantics
};
// Sizes that are no whole number are left empty (the statement that has them fails).
CreatedColumn ColumnAsCreated(const std::string& fieldName, const std::string& dataType, const std::string& size,
                              const std::string& dec);

// The trimmed name, a blank, the type text, and " default " + the trimmed default when that is
// not empty.
std::string ColumnClause(const std::string& fieldName, const std::string& dataType, const std::string& size,
                         const std::string& dec, const std::string& defaultValue);

// The whole script of one table (CR LF line breaks), not yet upper-cased: the drop block, the "/"
// line, then "create table <table> (" with the clauses separated by "," and a line break, and ");".
// Requires at least one clause.
std::string TableScript(const std::string& table, const std::vector<std::string>& clauses);

}  // namespace kestrel
