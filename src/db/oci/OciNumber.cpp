#include "db/oci/OciNumber.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace kestrel::oci {

namespace {
constexpr int kMaxMantissa = 20;
constexpr ub1 kNegativeTerminator = 102;
}  // namespace

std::string VarnumToText(const ub1* varnum) {
  const int length = varnum[0];
  if (length < 1 || length > kMaxMantissa + 1) throw std::runtime_error("malformed Oracle NUMBER value");
  const ub1* bytes = varnum + 1;
  const ub1 exponentByte = bytes[0];
  if (length == 1 && exponentByte == 0x80) return "0";
  const bool positive = (exponentByte & 0x80) != 0;
  if ((positive && exponentByte == 0xFF) || (!positive && exponentByte == 0x00))
    throw std::runtime_error("Oracle NUMBER value is infinite");
  const int exponent = ((positive ? exponentByte : static_cast<ub1>(~exponentByte)) & 0x7F) - 65;

  // Every value of a whole table passes here: no allocation but the result's.
  char digits[2 * kMaxMantissa];  // two decimal digits per mantissa byte
  int count = 0;
  for (int i = 1; i < length; ++i) {
    int digit;
    if (positive) {
      digit = bytes[i] - 1;
    } else {
      if (bytes[i] == kNegativeTerminator) break;
      digit = 101 - bytes[i];
    }
    if (digit < 0 || digit > 99) throw std::runtime_error("malformed Oracle NUMBER value");
    digits[count++] = static_cast<char>('0' + digit / 10);
    digits[count++] = static_cast<char>('0' + digit % 10);
  }
  const int point = 2 * (exponent + 1);  // decimal digits before the point
  auto digitAt = [&](int k) { return k >= 0 && k < count ? digits[k] : '0'; };
  // The integer part spans digits [0, point), the fraction [point, count) with zeros before the
  // first digit when the point lies left of it.
  int integerStart = 0;
  while (integerStart < point && digitAt(integerStart) == '0') ++integerStart;
  int fractionEnd = count;
  while (fractionEnd > point && digitAt(fractionEnd - 1) == '0') --fractionEnd;
  std::string text;
  text.reserve(static_cast<size_t>(std::max(point, 1) + std::max(fractionEnd - point, 0) + 2));
  if (!positive) text += '-';
  if (integerStart >= point) text += '0';
  for (int k = integerStart; k < point; ++k) text += digitAt(k);
  if (fractionEnd > point) {
    text += '.';
    for (int k = point; k < fractionEnd; ++k) text += digitAt(k);
  }
  return text;
}

std::optional<Varnum> TextToVarnum(std::string_view text) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  auto isDigit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  const size_t integerStart = pos;
  while (isDigit(pos)) ++pos;
  const size_t integerLength = pos - integerStart;
  size_t fractionStart = pos, fractionLength = 0;
  if (pos < text.size() && text[pos] == '.') {
    fractionStart = ++pos;
    while (isDigit(pos)) ++pos;
    fractionLength = pos - fractionStart;
  }
  if (integerLength == 0 && fractionLength == 0) return std::nullopt;
  int shift = 0;  // decimal exponent
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && text[pos] == '+') ++pos;
    auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), shift);
    if (ec != std::errc() || end == text.data() + pos) return std::nullopt;
    pos = end - text.data();
  }
  if (pos != text.size()) return std::nullopt;

  // The digits of integer and fraction as one run, read in place: every bound number passes here.
  const size_t all = integerLength + fractionLength;
  auto digitAt = [&](size_t k) {
    return k < integerLength ? text[integerStart + k] : text[fractionStart + k - integerLength];
  };
  size_t lead = 0;
  while (lead < all && digitAt(lead) == '0') ++lead;
  Varnum out{};
  if (lead == all) {
    out[0] = 1;
    out[1] = 0x80;
    return out;
  }
  size_t end = all;
  while (digitAt(end - 1) == '0') --end;
  // The significant digits, with the point after `point` of them.
  long point = static_cast<long>(integerLength) + shift - static_cast<long>(lead);
  // Align the point on a base-100 boundary.
  const size_t padding = point % 2 != 0 ? 1 : 0;
  point += static_cast<long>(padding);
  const size_t digits = end - lead + padding;
  const size_t mantissa = (digits + 1) / 2;
  if (mantissa > kMaxMantissa) return std::nullopt;
  const long exponent = point / 2 - 1;
  if (exponent < -65 || exponent > 62) return std::nullopt;
  auto significant = [&](size_t k) {  // k-th digit after the padding, '0' past the end
    if (k < padding) return 0;
    const size_t at = lead + k - padding;
    return at < end ? digitAt(at) - '0' : 0;
  };

  size_t n = 1;
  const ub1 positiveExponent = static_cast<ub1>(193 + exponent);
  out[n++] = negative ? static_cast<ub1>(~positiveExponent) : positiveExponent;
  for (size_t i = 0; i < mantissa; ++i) {
    const int digit = significant(2 * i) * 10 + significant(2 * i + 1);
    out[n++] = static_cast<ub1>(negative ? 101 - digit : digit + 1);
  }
  if (negative && mantissa < kMaxMantissa) out[n++] = kNegativeTerminator;
  out[0] = static_cast<ub1>(n - 1);
  return out;
}

}  // namespace kestrel::oci
