#pragma once
// Small readers of SQL texts used by the components.

#include <string>

namespace kestrel {

// The table named right after the first FROM outside quotes and comments, as written
// ("select T.*,T.RowID from tRX_User T" gives "tRX_User"); "" when there is none.
std::string TableOfQuery(const std::string& sql);

// The query text without a final ORDER BY clause at the outer level, so it can stand inside
// "select count(*) from (...)"; the text unchanged when it has none.
std::string WithoutFinalOrderBy(const std::string& sql);

// The message of an error that belongs to one column of one row of a table:
// "Table <table>, column <column>: <error>".
std::string ColumnErrorMessage(const std::string& table, const std::string& column, const std::string& error);

// What stands for a password wherever a text with one is logged or shown.
inline constexpr const char* kMaskedPassword = "********";

// The text with the password of every "IDENTIFIED BY <password>" (any letter case, a quoted
// password included) replaced by kMaskedPassword, so statements can be logged without secrets.
std::string MaskPasswords(const std::string& sql);

}  // namespace kestrel
