#pragma once
// Texts of Create Indexes: the NULL fill-up block, the primary-key and the index statements.
// None is upper-cased here.

#include <string>
#include <vector>

namespace kestrel {

// The literal that replaces NULL in a key column: "' '" for a name beginning with "ac", else "0"
// for one beginning with "an", else "null" (prefixes in any letter case; the name is not trimmed).
std::string NullDefaultFor(const std::string& column);

// One entry of an index's column list: "NLSSORT(<column>,'nls_sort=binary_ci')" for a name
// beginning with "ac" (any letter case), else the column unchanged.
std::string IndexColumnExpr(const std::string& column);

// The column list of an index: IndexColumnExpr of each piece between ",", joined by ",". After each
// "," at most 4000 characters are kept.
std::string IndexColumnList(const std::string& fields);

// The lines of the fill-up block: "begin", one "update <table> set <c>=<literal> where <c> is null;"
// per column of the trimmed list, "end;". After each "," at most 2000 characters are kept.
std::vector<std::string> FillKeyNullsLines(const std::string& table, const std::string& fields);

// "alter table <table> add constraint <name> primary key(<fields>)", fields exactly as given.
std::string PrimaryKeyStatement(const std::string& table, const std::string& name, const std::string& fields);

// "create [unique ]index <name> on <table> (<IndexColumnList of fields>)".
std::string IndexStatement(const std::string& table, const std::string& name, const std::string& fields,
                           bool unique);

}  // namespace kestrel
