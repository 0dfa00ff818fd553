#pragma once
// Exact decimal numbers as sign, significant digits and the place of the decimal point: read from
// text, rounded half away from zero as Oracle rounds, written back as plain text. Never a double.

#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

struct DecimalDigits {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; empty for zero
  int point = 0;       // digits before the decimal point (may be negative or beyond the digits)
};

// Takes leading and trailing zeros off `digits` (moving the point for the leading ones); zero
// becomes the empty, non-negative value.
void Normalise(DecimalDigits& d);

// An optional sign ('+' or '-'), digits with an optional point, an optional exponent ("e5",
// "E+5", "e-5"); nothing else, blanks neither (trim first). Zero is never negative. Nothing for a
// text that is no such number, or whose exponent lies beyond +-maxExponent (no limit: any
// exponent that leaves the point within half of int's range).
std::optional<DecimalDigits> ParseDigits(std::string_view text, std::optional<int> maxExponent = 1000);

// Keeps the first `keep` significant digits, rounding half away from zero; a negative `keep`
// leaves zero. `keep` = d.point + scale rounds to `scale` decimals.
void RoundDigits(DecimalDigits& d, int keep);

// Holds `d` as Oracle's NUMBER stores it: rounded half away from zero to 20 base-100 digits (39 or
// 40 decimal digits, by where the point falls), then to its range, magnitudes from 1e-130 up to,
// not including, 1e126: one below it becomes zero; false for one at or beyond the top (after the
// rounding), which Oracle refuses with "ORA-01426: numeric overflow".
bool HoldToNumberRange(DecimalDigits& d);

// Holds `d` as Oracle stores it in a FLOAT of `binaryPrecision` bits (1 to 126): as a NUMBER, then
// rounded half away from zero to the decimal digits the bits make, b x 0.30103 rounded up; false
// when that reaches the top of NUMBER's range.
bool HoldToFloat(DecimalDigits& d, int binaryPrecision);

// Plain text without exponent: "-12.5", "0.001", "1200", "0".
std::string DigitsText(const DecimalDigits& d);

}  // namespace kestrel
