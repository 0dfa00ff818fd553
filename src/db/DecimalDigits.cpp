#include "db/DecimalDigits.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

namespace kestrel {

namespace {

constexpr int64_t kMostPoint = std::numeric_limits<int>::max() / 2;

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

void Normalise(DecimalDigits& d) {
  size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
  d.digits.erase(0, lead);
  d.point -= static_cast<int>(lead);
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d = DecimalDigits{};
}

std::optional<DecimalDigits> ParseDigits(std::string_view text, std::optional<int> maxExponent) {
  DecimalDigits d;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  int before = 0, after = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++before) d.digits += text[i];
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++after) d.digits += text[i];
  }
  if (before + after == 0) return std::nullopt;
  int exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && text[i] == '+') ++i;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), exponent);
    if (ec != std::errc()) return std::nullopt;
    if (maxExponent && (exponent > *maxExponent || exponent < -*maxExponent)) return std::nullopt;
    i = static_cast<size_t>(end - text.data());
  }
  if (i != text.size()) return std::nullopt;
  if (d.digits.find_first_not_of('0') == std::string::npos) return DecimalDigits{};  // zero, any exponent
  // Where the point lands must stay far from int's ends, which the digits' count moves it by.
  const int64_t point = int64_t{before} + exponent;
  if (point > kMostPoint || point < -kMostPoint) return std::nullopt;
  d.point = static_cast<int>(point);
  Normalise(d);
  return d;
}

void RoundDigits(DecimalDigits& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d = DecimalDigits{};
    return;
  }
  const auto at = [&](int i) -> char& { return d.digits[static_cast<size_t>(i)]; };
  const bool up = at(keep) >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && at(i) == '9') at(i--) = '0';
    if (i >= 0) {
      ++at(i);
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    }
  }
  Normalise(d);
}

std::string DigitsText(const DecimalDigits& d) {
  if (d.digits.empty()) return "0";
  const auto size = static_cast<int64_t>(d.digits.size());
  const int64_t point = d.point;
  std::string text;
  text.reserve(static_cast<size_t>(size + std::max<int64_t>(point, -point) + 3));
  if (d.negative) text += '-';
  if (point <= 0) {
    text += "0.";
    text.append(static_cast<size_t>(-point), '0');
    text += d.digits;
  } else if (point >= size) {
    text += d.digits;
    text.append(static_cast<size_t>(point - size), '0');
  } else {
    text.append(d.digits, 0, static_cast<size_t>(point));
    text += '.';
    text.append(d.digits, static_cast<size_t>(point));
  }
  return text;
}

// The range is that of the NUMBER data type in Oracle Database SQL Language Reference, "Data
// Types" (https://docs.oracle.com/en/database/oracle/oracle-database/19/sqlrf/Data-Types.html):
// "absolute values from 1.0 x 10^-130 to but not including 1.0 x 10^126", an expression at or above
// the top returning an error; a value below the bottom underflows to zero. The value is first
// rounded to the 20 base-100 digits a NUMBER keeps (Oracle Call Interface Programmer's Guide,
// "NUMBER"): 40 decimal digits when the first base-100 digit has two, 39 when it has one.
bool HoldToNumberRange(DecimalDigits& d) {
  if (d.digits.empty()) return true;
  // The value is 0.<digits> x 10^point; base-100 digits begin at even places from the point.
  RoundDigits(d, d.point % 2 == 0 ? 40 : 39);
  if (d.point > 126) return false;
  if (d.point <= -130) d = DecimalDigits{};
  return true;
}

// Oracle Database SQL Language Reference, "FLOAT Data Type": "To convert from binary to decimal
// precision, multiply n by 0.30103", FLOAT(5) keeping 123.45 as 120.
bool HoldToFloat(DecimalDigits& d, int binaryPrecision) {
  if (!HoldToNumberRange(d)) return false;
  RoundDigits(d, (binaryPrecision * 30103 + 99999) / 100000);
  return HoldToNumberRange(d);
}

}  // namespace kestrel
