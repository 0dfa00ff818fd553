#pragma once
// What Copy Rows does to each value on its way from SQL Server to Oracle, in one place: the copy
// and the pre-flight check both take their values from here, so they cannot drift apart.
//
// The source query itself trims trailing blanks of variable-length texts; KeepOneBlank makes a
// blank-only text keep one blank (as Copy Rows has it). Then each column follows its CopyRule.

#include <string>

#include "db/MSConnection.h"

namespace kestrel {

enum class CopyRule {
  Value,  // copied as read
  Clamp,  // a 32-bit integer, cut to nine digits
  PlSql,  // tRX_SQLiStep's memo acSQLExp: "PL/SQL" on the rows whose acKey is at most "9999999"
};

// The rule of the source column `src` of `table` (names compared ignoring ASCII case).
CopyRule CopyRuleFor(const std::string& table, const Field& src);

enum class ValueChange { None, Clamped, PlSql };

// The value Copy Rows writes for `src` at the current row of `source` (the data set `src`
// belongs to), and in `change` what its rule did. The result refers either to the field's value
// or to `scratch`, which holds a value made here; it is valid until either changes.
// Throws std::runtime_error when the PlSql rule finds no acKey column.
const Variant& CopiedValue(CopyRule rule, const Field& src, DataSet& source, Variant& scratch,
                           ValueChange& change);

// True for a value Copy Rows keeps as one blank because the source held only blanks (a
// variable-length text read as " ").
bool IsKeptBlank(const Field& src, const Variant& value);

// While it lives, blank-only values of `q` keep one blank instead of becoming "" (which Oracle
// would store as NULL); the previous setting comes back afterwards.
class KeepOneBlank {
 public:
  explicit KeepOneBlank(MSQuery& q) : q_(q), was_(q.TrimKeepsOneBlank) { q_.TrimKeepsOneBlank = true; }
  ~KeepOneBlank() { q_.TrimKeepsOneBlank = was_; }
  KeepOneBlank(const KeepOneBlank&) = delete;
  KeepOneBlank& operator=(const KeepOneBlank&) = delete;

 private:
  MSQuery& q_;
  bool was_;
};

}  // namespace kestrel
