#include "db/oci/OciNumber.h"

#include <charconv>
#include <stdexcept>
#include <vector>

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

  std::string digits;  // two decimal digits per mantissa byte
  for (int i = 1; i < length; ++i) {
    int digit;
    if (positive) {
      digit = bytes[i] - 1;
    } else {
      if (bytes[i] == kNegativeTerminator) break;
      digit = 101 - bytes[i];
    }
    if (digit < 0 || digit > 99) throw std::runtime_error("malformed Oracle NUMBER value");
    digits += static_cast<char>('0' + digit / 10);
    digits += static_cast<char>('0' + digit % 10);
  }
  const int point = 2 * (exponent + 1);  // decimal digits before the point
  std::string integer, fraction;
  if (point <= 0) {
    fraction = std::string(-point, '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    integer = digits + std::string(point - digits.size(), '0');
  } else {
    integer = digits.substr(0, point);
    fraction = digits.substr(point);
  }
  size_t firstNonZero = integer.find_first_not_of('0');
  integer = firstNonZero == std::string::npos ? "0" : integer.substr(firstNonZero);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string text = positive ? "" : "-";
  text += integer;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

std::optional<Varnum> TextToVarnum(std::string_view text) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
  std::string integer, fraction;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') integer += text[pos++];
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') fraction += text[pos++];
  }
  if (integer.empty() && fraction.empty()) return std::nullopt;
  int shift = 0;  // decimal exponent
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && text[pos] == '+') ++pos;
    auto [end, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), shift);
    if (ec != std::errc() || end == text.data() + pos) return std::nullopt;
    pos = end - text.data();
  }
  if (pos != text.size()) return std::nullopt;

  // digits with the decimal point after `point` of them
  std::string digits = integer + fraction;
  long point = static_cast<long>(integer.size()) + shift;
  size_t lead = digits.find_first_not_of('0');
  Varnum out{};
  if (lead == std::string::npos) {
    out[0] = 1;
    out[1] = 0x80;
    return out;
  }
  digits.erase(0, lead);
  point -= static_cast<long>(lead);
  while (digits.back() == '0') digits.pop_back();
  // Align the point on a base-100 boundary.
  if (point % 2 != 0) {
    digits.insert(0, "0");
    ++point;
  }
  if (digits.size() % 2 != 0) digits += '0';
  std::vector<int> mantissa;
  for (size_t i = 0; i < digits.size(); i += 2)
    mantissa.push_back((digits[i] - '0') * 10 + digits[i + 1] - '0');
  if (mantissa.size() > kMaxMantissa) return std::nullopt;
  const long exponent = point / 2 - 1;
  if (exponent < -65 || exponent > 62) return std::nullopt;

  size_t n = 1;
  const ub1 positiveExponent = static_cast<ub1>(193 + exponent);
  out[n++] = negative ? static_cast<ub1>(~positiveExponent) : positiveExponent;
  for (int digit : mantissa) out[n++] = static_cast<ub1>(negative ? 101 - digit : digit + 1);
  if (negative && mantissa.size() < kMaxMantissa) out[n++] = kNegativeTerminator;
  out[0] = static_cast<ub1>(n - 1);
  return out;
}

}  // namespace kestrel::oci
