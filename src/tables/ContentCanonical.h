#pragma once
// The one place that says when a value in Oracle is "the same" as its source value: both are
// brought to a canonical form and compared byte for byte. The form is worked out here, from the
// values as the drivers deliver them, never from what Copy Rows bound, so a fault in the copy's
// own conversions shows as a difference. The README's table of these rules follows this file.
//
//   Oracle column                     canonical form of either side's value
//   VARCHAR2, CHAR (text)             trailing blanks cut; a blank-only text is one blank; '' is NULL
//   CLOB (long text)                  whole; '' is NULL
//   NUMBER                            exact decimal held as a NUMBER keeps it (20 base-100 digits,
//                                     its range), rounded half away from zero to the column's scale
//                                     (when it has a precision), no leading or trailing zeros; a
//                                     double is first its shortest decimal that reads back the same
//   FLOAT(b)                          the same, rounded to b x 0.30103 digits (rounded up)
//   BINARY_DOUBLE, BINARY_FLOAT       the double in its shortest exact text
//   DATE                              "yyyy-mm-dd hh:nn:ss", the fraction of a second cut
//   TIMESTAMP(n)                      the same with the fraction rounded to n digits
//   RAW, BLOB (binary)                the bytes whole; empty is NULL
//   any, NULL                         NULL
//
// A source column of the 32-bit integer type is first cut to nine digits, as Copy Rows does.

#include <optional>
#include <string>

#include "db/Driver.h"

namespace kestrel {

struct CanonicalRule {
  enum class Kind { Text, LongText, Number, Float, DateTime, Binary };
  Kind kind = Kind::Text;
  // Number: the scale to round to when `rounds`; DateTime: digits of the fraction kept, rounded
  // when `rounds` (TIMESTAMP), cut when not (DATE).
  int scale = 0;
  bool rounds = false;
  bool clamp = false;  // the source value is a 32-bit integer cut to nine digits first
  int floatBits = 0;   // Number: the binary precision of a FLOAT column, 0 for a NUMBER
};

// The rule of a column from its source and Oracle descriptions.
CanonicalRule CanonicalRuleFor(const ColumnInfo& source, const ColumnInfo& oracle);

// The canonical form of a value, std::nullopt for NULL. `fromSource`: the value is the source's
// (the clamp applies to it alone). A value that is no valid number in a Number column keeps its
// text, so it differs from any number.
std::optional<std::string> Canonical(const CanonicalRule& rule, const Variant& value, bool fromSource);

// A canonical value as an error entry shows it: NULL, a text in single quotes, a number or date as
// it is, binary as 0x and hex digits; the value cut to 100 characters ("..." marks a cut).
std::string ShownCanonical(const CanonicalRule& rule, const std::optional<std::string>& canonical);

}  // namespace kestrel
