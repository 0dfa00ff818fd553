/*
 * Formats a numeric Variant by working on its decimal digits as text. PlainText yields the digits,
 * IsPlainNumber rejects anything else so the value falls back to AsString, and FormatNumber reads
 * the format's "0", "#", "," and "." to round, trim, pad and group them.
 */
#include "db/NumberFormat.h"

#include <fmt/format.h>

namespace kestrel {

namespace {

// Plain decimal text of a number: optional "-", digits, optional "." and digits; "" for no number.
std::string PlainText(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Integer:
      return std::to_string(v.integer());
    case Variant::Kind::Decimal:
      return v.decimal().text;
    case Variant::Kind::Float:
      // Floats become 15 fixed decimals, so the rounding below works on decimal text.
      return fmt::format("{:.15f}", v.floating());
    default:
      return {};
  }
}

bool IsPlainNumber(const std::string& s) {
  // Skips one leading sign and accepts at most one dot; a digit must appear, so "", "-" and "."
  // are rejected.
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  bool digits = false, dot = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digits = true;
    else if (s[i] == '.' && !dot)
      dot = true;
    else
      return false;
  }
  return digits;
}

}  // namespace

std::string FormatNumber(const Variant& value, const std::string& format) {
  std::string text = PlainText(value);
  if (!IsPlainNumber(text)) return value.AsString();

  size_t dotInFormat = format.find('.');
  std::string intFormat = format.substr(0, dotInFormat);
  std::string fracFormat = dotInFormat == std::string::npos ? std::string() : format.substr(dotInFormat + 1);
  bool thousands = intFormat.find(',') != std::string::npos;
  size_t minDecimals = 0, maxDecimals = 0;
  for (char c : fracFormat) {
    if (c == '0')
      minDecimals = ++maxDecimals;
    else if (c == '#')
      ++maxDecimals;
  }
  size_t minIntDigits = 0;
  for (char c : intFormat)
    if (c == '0') ++minIntDigits;

  bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') text.erase(0, 1);
  size_t dot = text.find('.');
  std::string intPart = text.substr(0, dot);
  std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);

  // Round half away from zero at maxDecimals.
  if (frac.size() > maxDecimals) {
    // For example, 9.99 with no decimals: "9" carries to "0", gains a leading "1", and gives "10".
    bool up = frac[maxDecimals] >= '5';
    frac.resize(maxDecimals);
    if (up) {
      std::string digits = intPart + frac;
      int i = static_cast<int>(digits.size()) - 1;
      while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
      if (i < 0)
        digits.insert(digits.begin(), '1');
      else
        ++digits[static_cast<size_t>(i)];
      intPart = digits.substr(0, digits.size() - maxDecimals);
      frac = digits.substr(digits.size() - maxDecimals);
    }
  }
  while (frac.size() > minDecimals && frac.back() == '0') frac.pop_back();
  while (frac.size() < minDecimals) frac += '0';
  // Leading zeros go and are padded back only to the count of "0"s, so "#.00" formats 0.5 as
  // ".50".
  size_t firstNonZero = intPart.find_first_not_of('0');
  intPart = firstNonZero == std::string::npos ? std::string() : intPart.substr(firstNonZero);
  while (intPart.size() < minIntDigits) intPart.insert(intPart.begin(), '0');

  if (thousands) {
    std::string grouped;
    for (size_t i = 0; i < intPart.size(); ++i) {
      // A comma goes before each digit whose remaining count is a multiple of three: "1234567"
      // becomes "1,234,567".
      if (i > 0 && (intPart.size() - i) % 3 == 0) grouped += ',';
      grouped += intPart[i];
    }
    intPart = grouped;
  }
  std::string out = intPart;
  if (!frac.empty()) out += "." + frac;
  if (out.empty()) out = "0";
  // A value that rounds to zero drops its sign: -0.001 with "0.00" gives "0.00".
  bool zero = out.find_first_not_of("0.,") == std::string::npos;
  if (negative && !zero) out.insert(out.begin(), '-');
  return out;
}

}  // namespace kestrel
