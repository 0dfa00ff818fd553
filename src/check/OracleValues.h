#pragma once
// What Oracle does with one value written to one column, as the check predicts it: refuses it
// (with Oracle's error), changes it (rounds, cuts, replaces characters), or keeps it; the form it
// then holds, as keys compare it; and the bytes it takes.

#include <optional>
#include <string>

#include "check/OracleColumns.h"
#include "db/Value.h"

namespace kestrel {

// The database character set as far as the check needs it: Unicode or not, and for a
// single-byte set its iconv name, to find the characters it cannot hold.
struct DatabaseCharset {
  std::string name = "AL32UTF8";  // Oracle's name
  // True for AL32UTF8, UTF8 and the like: every character is kept.
  bool Unicode() const;
  // The iconv name of a single-byte set Oracle names so ("WE8MSWIN1252" gives "CP1252"); "" when
  // unknown (its characters are then taken as kept).
  std::string IconvName() const;
};

enum class ValueFinding { None, TooLong, TooManyDigits, InvalidDate, LostCharacters, Rounded, FractionsCut };

struct ValueVerdict {
  ValueFinding finding = ValueFinding::None;
  std::string error;  // Oracle's error text for a refusal
  bool Refused() const {
    return finding == ValueFinding::TooLong || finding == ValueFinding::TooManyDigits ||
           finding == ValueFinding::InvalidDate;
  }
};

// Where the column stands, for Oracle's error texts: "SCHEMA"."TABLE"."COLUMN".
struct ColumnPlace {
  std::string schema, table;
};

// The verdict for `value` (as Copy Rows writes it) in `column`. A refusal wins over a change.
ValueVerdict JudgeValue(const OracleColumn& column, const Variant& value, const DatabaseCharset& charset,
                        const ColumnPlace& place);

// The value as the column holds it, in a text form that compares as Oracle compares the column's
// values: texts as stored (CHAR padded to its size), numbers rounded to the column's scale in one
// canonical form, dates to the second, timestamps to the microsecond. NULL gives nothing.
std::optional<std::string> StoredForm(const OracleColumn& column, const Variant& value);

// Bytes the value takes in the row (`lob` false) or as LOB data apart (`lob` true), in the
// database character set.
int64_t StoredBytes(const OracleColumn& column, const Variant& value, const DatabaseCharset& charset,
                    bool& lob);

}  // namespace kestrel
