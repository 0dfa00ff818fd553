#pragma once
// Oracle's NUMBER on exact rationals (GMP), the stand-in's own: reading a value, rounding it as a
// column or NUMBER itself rounds it, its range, its text and its OCINumber bytes.
//
// Oracle Database SQL Language Reference, "Data Types", NUMBER Data Type: NUMBER holds zero and
// magnitudes from 1.0 x 10^-130 up to but not including 1.0 x 10^126 (an expression at or beyond
// 1.0 x 10^126 is an error); it keeps 20 base-100 digits, "39 or 40 decimal digits depending on
// the position of the decimal point"; NUMBER(p,s) rounds to s decimals; FLOAT(b) keeps
// b x 0.30103 decimal digits.

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3_value;

namespace standin {

using Rational = mpq_class;

// 10^e, for either sign of e.
Rational PowerOfTen(long e);

// A number's text as Oracle reads it: an optional sign, digits with an optional point (at least one
// digit), an optional exponent ("e5", "E-5"); no blanks. Nothing for any other text.
std::optional<Rational> ParseNumber(std::string_view text);

// The value of a binary double as Oracle converts it to NUMBER: its shortest decimal that reads
// back as the same double. Nothing for an infinity or NaN.
std::optional<Rational> NumberFromDouble(double d);

// The exact value of an SQLite value: an integer, a double (as NumberFromDouble), or number text
// with blanks around it allowed. Nothing for anything else.
std::optional<Rational> SqliteNumber(sqlite3_value* v);

// Rounded, half away from zero, to `scale` decimals (a negative scale rounds left of the point).
Rational RoundToScale(const Rational& v, int scale);

// Rounded, half away from zero, to `digits` significant decimal digits.
Rational RoundToDigits(const Rational& v, int digits);

enum class NumberRange { Inside, Overflow };

// `v` as a NUMBER holds it: rounded to 20 base-100 digits, below 1e-130 in magnitude zero. Overflow
// (Oracle's ORA-01426) at 1e126 or beyond; `v` is then left as it was.
NumberRange HoldAsNumber(Rational& v);

// Plain decimal text of a value with a finite decimal expansion (any value HoldAsNumber or a
// rounding gave): "-12.5", "0.001", "1200", "0"; no exponent.
std::string NumberText(const Rational& v);

// The value as a whole int64, or nothing when it is not whole or does not fit.
std::optional<int64_t> WholeInt64(const Rational& v);

// OCINumber / SQLT_VNU bytes: a length byte, an exponent byte, up to 20 base-100 mantissa bytes
// (Oracle Call Interface Programmer's Guide, "Data Types", NUMBER: the exponent byte holds the sign
// in its high bit and the base-100 exponent offset by 65, inverted for a negative number; each
// mantissa byte is a base-100 digit plus 1, or 101 minus it for a negative number, which ends in
// a byte 102 when it has fewer than 20 digits).
inline constexpr size_t kVarnumBytes = 22;
using VarnumBytes = std::array<unsigned char, kVarnumBytes>;

// The bytes of a value HoldAsNumber left Inside.
VarnumBytes EncodeVarnum(const Rational& v);

// The value of the bytes, or nothing when they are no NUMBER (a bad length, digit or exponent).
std::optional<Rational> DecodeVarnum(const unsigned char* bytes);

}  // namespace standin
