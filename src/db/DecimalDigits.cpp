#include "db/DecimalDigits.h"

#include <cctype>
#include <charconv>

namespace kestrel {

namespace {

void Normalise(DecimalDigits& d) {
  size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
  d.digits.erase(0, lead);
  d.point -= static_cast<int>(lead);
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d = DecimalDigits{};
}

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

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
  d.point = before + exponent;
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
  const int size = static_cast<int>(d.digits.size());
  std::string text = d.negative ? "-" : "";
  if (d.point <= 0) {
    text += "0." + std::string(static_cast<size_t>(-d.point), '0') + d.digits;
  } else if (d.point >= size) {
    text += d.digits + std::string(static_cast<size_t>(d.point - size), '0');
  } else {
    text += d.digits.substr(0, static_cast<size_t>(d.point)) + "." +
            d.digits.substr(static_cast<size_t>(d.point));
  }
  return text;
}

}  // namespace kestrel
