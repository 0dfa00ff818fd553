/*
 * Converts between exact GMP rationals and the decimal NUMBER form. It parses text, doubles and
 * SQLite values into a Rational, rounds to a scale or to significant digits, and limits values to
 * 20 base-100 digits and NUMBER's range. It prints values as decimal text and encodes or decodes
 * the length-prefixed VARNUM bytes. DecimalExponent and Exponent100 find the leading digit, so
 * rounding and encoding count digits from there, and every scaling step goes through PowerOfTen.
 */
#include "StandinNumber.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace standin {

namespace {

mpz_class Pow10(unsigned long n) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, n);
  return p;
}

}  // namespace

Rational PowerOfTen(long e) {
  if (e >= 0) return Rational(Pow10(static_cast<unsigned long>(e)));
  return Rational(mpz_class(1), Pow10(static_cast<unsigned long>(-e)));
}

namespace {

// The decimal exponent of a positive value: 10^e <= v < 10^(e+1).
long DecimalExponent(const Rational& v) {
  // The digit counts of numerator and denominator give a first guess that may be off by one either
  // way; the two loops move it until 10^e <= v < 10^(e+1) holds, for example 25 gives 1.
  long e = static_cast<long>(mpz_sizeinbase(v.get_num_mpz_t(), 10)) -
           static_cast<long>(mpz_sizeinbase(v.get_den_mpz_t(), 10));
  while (PowerOfTen(e) > v) --e;
  while (PowerOfTen(e + 1) <= v) ++e;
  return e;
}

// The base-100 exponent of a positive value: 100^e <= v < 100^(e+1).
long Exponent100(const Rational& v) {
  const long e = DecimalExponent(v);
  // This halves e rounding toward minus infinity. For example, e=-2 (0.05) gives -1, since 0.01 <=
  // 0.05 < 1, and e=3 gives 1.
  return e >= 0 ? e / 2 : -((-e + 1) / 2);
}

// Exponents beyond these put any value of a sensible length far outside NUMBER's range, and keep
// the powers of ten small.
constexpr long kExponentLimit = 10000;

}  // namespace

std::optional<Rational> ParseNumber(std::string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string digits;
  long decimals = 0;
  bool point = false, any = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
      any = true;
      // For "1.25e3" the digits are "125" with 2 decimals, and the exponent is 3, so the value is
      // 125 x 10^1 = 1250.
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any) return std::nullopt;
  long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    // An 'e' with no exponent digits after it is rejected, here or at the final check.
    if (i == s.size()) return std::nullopt;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
      exponent = std::min(exponent * 10 + (s[i] - '0'), kExponentLimit * 10);
    if (minus) exponent = -exponent;
  }
  if (i != s.size()) return std::nullopt;
  Rational v(mpz_class(digits, 10));
  v *= PowerOfTen(std::clamp(exponent - decimals, -3 * kExponentLimit, 3 * kExponentLimit));
  v.canonicalize();
  return negative ? Rational(-v) : v;
}

std::optional<Rational> NumberFromDouble(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  char buffer[64];
  // to_chars writes the shortest text that round-trips, so 0.1 becomes exactly 1/10 and not its
  // binary approximation.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  if (ec != std::errc()) return std::nullopt;
  return ParseNumber(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

std::optional<Rational> SqliteNumber(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      // Going through text converts the full 64-bit range whatever the width of long.
      return Rational(mpz_class(std::to_string(sqlite3_value_int64(v)), 10));
    case SQLITE_FLOAT:
      return NumberFromDouble(sqlite3_value_double(v));
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      // Only spaces are trimmed, so tabs or other padding make the value unparsable.
      std::string_view text(static_cast<const char*>(sqlite3_value_blob(v)),
                            static_cast<size_t>(sqlite3_value_bytes(v)));
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      return ParseNumber(text);
    }
    default:
      return std::nullopt;
  }
}

Rational RoundToScale(const Rational& v, int scale) {
  const Rational scaled = abs(v) * PowerOfTen(scale);
  // floor(x + 1/2) for x >= 0: half away from zero.
  mpz_class whole = (2 * scaled.get_num() + scaled.get_den()) / (2 * scaled.get_den());
  if (sgn(v) < 0) whole = -whole;
  Rational out = Rational(whole) * PowerOfTen(-scale);
  out.canonicalize();
  return out;
}

Rational RoundToDigits(const Rational& v, int digits) {
  if (sgn(v) == 0) return v;
  // For 1234 with 2 digits, the exponent is 3 and the scale is -2, giving 1200.
  return RoundToScale(v, static_cast<int>(digits - 1 - DecimalExponent(abs(v))));
}

NumberRange HoldAsNumber(Rational& v) {
  if (sgn(v) == 0) return NumberRange::Inside;
  // 20 base-100 digits from the first one that is not zero.
  const Rational rounded = RoundToScale(v, static_cast<int>(2 * (19 - Exponent100(abs(v)))));
  if (abs(rounded) >= PowerOfTen(126)) return NumberRange::Overflow;
  // Magnitudes at or above 10^126 overflow, and those below 10^-130 become zero.
  v = abs(rounded) < PowerOfTen(-130) ? Rational(0) : rounded;
  return NumberRange::Inside;
}

std::string NumberText(const Rational& given) {
  if (sgn(given) == 0) return "0";
  // A denominator 2^a x 5^b needs max(a, b) decimals; any other is rounded first, below the
  // smallest digit a NUMBER holds.
  mpz_class rest = given.get_den();
  const unsigned long twos = mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(2).get_mpz_t());
  const unsigned long fives = mpz_remove(rest.get_mpz_t(), rest.get_mpz_t(), mpz_class(5).get_mpz_t());
  // rest equal to 1 means the decimal terminates: 3/8 has three twos, so it needs 3 decimals and
  // prints 0.375.
  const Rational v = rest == 1 ? given : RoundToScale(given, 200);
  const unsigned long decimals = rest == 1 ? std::max(twos, fives) : 200;
  const Rational scaled = abs(v) * PowerOfTen(static_cast<long>(decimals));
  std::string digits = mpz_class(scaled.get_num() / scaled.get_den()).get_str();
  if (decimals > 0) {
    // Padding leaves one digit before the point: 5/100 gives "5", which becomes "005" and then
    // "0.05".
    if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
    digits.insert(digits.size() - decimals, ".");
    // A rounded value may end in zeros.
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  return sgn(v) < 0 ? "-" + digits : digits;
}

std::optional<int64_t> WholeInt64(const Rational& v) {
  // Only whole numbers that fit a signed long are accepted.
  if (v.get_den() != 1 || !v.get_num().fits_slong_p()) return std::nullopt;
  return static_cast<int64_t>(v.get_num().get_si());
}

VarnumBytes EncodeVarnum(const Rational& v) {
  VarnumBytes out{};
  if (sgn(v) == 0) {
    // Zero is a single byte after the length, 0x80.
    out[0] = 1;
    out[1] = 0x80;
    return out;
  }
  const long exponent100 = Exponent100(abs(v));
  // The 20 base-100 digits as one whole number, most significant first.
  const Rational all = abs(v) * PowerOfTen(2 * (19 - exponent100));
  mpz_class whole = all.get_num() / all.get_den();
  std::vector<int> digits(20);
  for (int k = 19; k >= 0; --k) {
    digits[k] = static_cast<int>(mpz_class(whole % 100).get_si());
    whole /= 100;
  }
  while (!digits.empty() && digits.back() == 0) digits.pop_back();
  const bool negative = sgn(v) < 0;
  // For 1234, E=1 gives exponent byte 194 and digits 12,34 stored as 13,35, so the bytes are
  // [3,194,13,35]. For -1234 the exponent byte is 61, the digits become 89,67, and a 102
  // terminator follows.
  const int exponentByte = static_cast<int>(exponent100) + 193;
  size_t n = 1;
  out[n++] = static_cast<unsigned char>(negative ? (~exponentByte & 0xFF) : exponentByte);
  for (int d : digits) out[n++] = static_cast<unsigned char>(negative ? 101 - d : d + 1);
  if (negative && digits.size() < 20) out[n++] = 102;
  // The length byte does not count itself.
  out[0] = static_cast<unsigned char>(n - 1);
  return out;
}

std::optional<Rational> DecodeVarnum(const unsigned char* b) {
  const size_t length = b[0];
  if (length == 0 || length > kVarnumBytes - 1) return std::nullopt;
  const unsigned char exponentByte = b[1];
  if (length == 1) {
    if (exponentByte == 0x80) return Rational(0);
    return std::nullopt;  // Oracle's infinities are no value of a column
  }
  const bool negative = (exponentByte & 0x80) == 0;
  const long exponent100 = (negative ? (~exponentByte & 0xFF) : exponentByte) - 193L;
  size_t end = 1 + length;
  // This drops the 102 terminator that EncodeVarnum adds to short negatives.
  if (negative && b[end - 1] == 102) --end;
  if (end - 2 > 20 || end == 2) return std::nullopt;
  mpz_class whole = 0;
  for (size_t k = 2; k < end; ++k) {
    const int digit = negative ? 101 - b[k] : b[k] - 1;
    if (digit < 0 || digit > 99) return std::nullopt;
    whole = whole * 100 + digit;
  }
  const long digitsAfter = static_cast<long>(end - 2) - 1;
  // The value is whole x 100^(exponent - (count - 1)); [3,194,13,35] gives 1234 x 10^0.
  Rational v = Rational(whole) * PowerOfTen(2 * (exponent100 - digitsAfter));
  v.canonicalize();
  return negative ? Rational(-v) : v;
}

}  // namespace standin
