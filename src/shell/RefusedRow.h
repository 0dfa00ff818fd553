#pragma once
// The line that names a refused row in its error entry, after the server's message, so that the
// administrator can find it among a table's millions: "Row: anYear=2024, acCode=B".

#include <functional>
#include <string>
#include <vector>

#include "db/Value.h"

namespace kestrel {

// Characters of a value the line keeps.
inline constexpr size_t kRowValueChars = 100;

// "Row: " + "<column>=<value>" for each column of `key` whose value `valueOf` gives (nullptr: the
// row holds no such column), joined by ", "; NULL reads "NULL" and every value is cut to
// kRowValueChars characters (UTF-8). Returns "" when no column of `key` has a value.
std::string RefusedRowLine(const std::vector<std::string>& key,
                           const std::function<const Variant*(const std::string& column)>& valueOf);

}  // namespace kestrel
