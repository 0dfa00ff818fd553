#include "db/oci/OciNumber.h"

#include <cstdint>
#include <stdexcept>

#include "db/DecimalDigits.h"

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
  // The top of the range (9.9e125) has the exponent byte 0xFF, or 0x00 when negative: only a
  // mantissa no digit can make ([0xFF, 101]) or none at all ([0x00]) is an infinity.
  const bool noDigits = length == 1 || (!positive && length == 2 && bytes[1] == kNegativeTerminator);
  if ((positive && exponentByte == 0xFF && length == 2 && bytes[1] == 101) ||
      (!positive && exponentByte == 0x00 && noDigits))
    throw std::runtime_error("Oracle NUMBER value is infinite");
  const int exponent = ((positive ? exponentByte : static_cast<ub1>(~exponentByte)) & 0x7F) - 65;

  DecimalDigits d;
  d.negative = !positive;
  for (int i = 1; i < length; ++i) {
    int digit;
    if (positive) {
      digit = bytes[i] - 1;
    } else {
      if (bytes[i] == kNegativeTerminator) break;
      digit = 101 - bytes[i];
    }
    if (digit < 0 || digit > 99) throw std::runtime_error("malformed Oracle NUMBER value");
    d.digits += static_cast<char>('0' + digit / 10);
    d.digits += static_cast<char>('0' + digit % 10);
  }
  d.point = 2 * (exponent + 1);  // two decimal digits per mantissa byte
  Normalise(d);
  return DigitsText(d);
}

std::optional<Varnum> TextToVarnum(std::string_view text) {
  // Any exponent is read: one outside NUMBER's range is refused below.
  std::optional<DecimalDigits> d = ParseDigits(text, std::nullopt);
  if (!d || !HoldToNumberRange(*d)) return std::nullopt;
  Varnum out{};
  if (d->digits.empty()) {
    out[0] = 1;
    out[1] = 0x80;
    return out;
  }
  // Align the point on a base-100 boundary.
  const int padding = d->point % 2 != 0 ? 1 : 0;
  const int64_t point = int64_t{d->point} + padding;
  const size_t mantissa = (d->digits.size() + static_cast<size_t>(padding) + 1) / 2;
  if (mantissa > kMaxMantissa) return std::nullopt;
  const int64_t exponent = point / 2 - 1;
  if (exponent < -65 || exponent > 62) return std::nullopt;
  auto digitAt = [&](size_t k) {  // k-th digit after the padding, 0 past the end
    if (k < static_cast<size_t>(padding)) return 0;
    const size_t at = k - static_cast<size_t>(padding);
    return at < d->digits.size() ? d->digits[at] - '0' : 0;
  };

  size_t n = 1;
  const ub1 positiveExponent = static_cast<ub1>(193 + exponent);
  out[n++] = d->negative ? static_cast<ub1>(~positiveExponent) : positiveExponent;
  for (size_t i = 0; i < mantissa; ++i) {
    const int digit = digitAt(2 * i) * 10 + digitAt(2 * i + 1);
    out[n++] = static_cast<ub1>(d->negative ? 101 - digit : digit + 1);
  }
  if (d->negative && mantissa < kMaxMantissa) out[n++] = kNegativeTerminator;
  out[0] = static_cast<ub1>(n - 1);
  return out;
}

bool NumberOverflows(std::string_view text) {
  std::optional<DecimalDigits> d = ParseDigits(text, std::nullopt);
  return d && !HoldToNumberRange(*d);
}

}  // namespace kestrel::oci
