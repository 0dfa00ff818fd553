#include "tables/ContentCanonical.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "tables/CopyRules.h"

namespace kestrel {

namespace {

constexpr size_t kShownCharacters = 100;
// Oracle describes a DATE column with 7 bytes; a TIMESTAMP with 11 or more.
constexpr int kOracleDateBytes = 7;

// ---- Exact decimals: sign, significant digits, and the place of the decimal point. ----

struct Digits {
  bool negative = false;
  std::string digits;  // no leading or trailing zeros; empty for zero
  int point = 0;       // digits before the decimal point (may be negative or beyond the digits)
};

void Normalise(Digits& d) {
  size_t lead = 0;
  while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
  d.digits.erase(0, lead);
  d.point -= static_cast<int>(lead);
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d = Digits{};
}

// Sign, digits with an optional point, optional exponent; blanks around are allowed.
bool ParseDigits(std::string_view text, Digits& d) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t i = 0;
  d = Digits{};
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  size_t before = 0, after = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++before)
    d.digits += text[i];
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++after)
      d.digits += text[i];
  }
  if (before + after == 0) return false;
  int exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && text[i] == '+') ++i;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), exponent);
    if (ec != std::errc() || exponent > 1000 || exponent < -1000) return false;
    i = static_cast<size_t>(end - text.data());
  }
  if (i != text.size()) return false;
  d.point = static_cast<int>(before) + exponent;
  Normalise(d);
  return true;
}

// Keeps `keep` significant digits, rounding half away from zero.
void RoundDigits(Digits& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d = Digits{};
    return;
  }
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.point;
    }
  }
  Normalise(d);
}

std::string DigitsText(const Digits& d) {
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

std::string ShortestDouble(double x) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
  return ec == std::errc() ? std::string(buffer, end) : fmt::format("{}", x);
}

// The value's number as text, before rounding.
std::string NumberText(const Variant& v, bool clamp) {
  switch (v.kind()) {
    case Variant::Kind::Integer:
      return std::to_string(clamp ? ClampToNineDigits(v.integer()) : v.integer());
    case Variant::Kind::Decimal:
      return v.decimal().text;
    case Variant::Kind::Float: {
      char buffer[400];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v.floating(), std::chars_format::fixed);
      return ec == std::errc() ? std::string(buffer, end) : ShortestDouble(v.floating());
    }
    case Variant::Kind::Boolean:
      return v.boolean() ? "1" : "0";
    default:
      return v.AsString();
  }
}

// A plain decimal text already in the canonical shape: no leading zeros, no trailing zeros in its
// fraction, no more fraction digits than the rule keeps, no "-0". Most values are, and so skip
// the digit-by-digit work.
bool AlreadyCanonical(const std::string& t, const CanonicalRule& rule) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
  const size_t whole = i;
  while (i < t.size() && digit(t[i])) ++i;
  const size_t wholeDigits = i - whole;
  if (wholeDigits == 0 || (wholeDigits > 1 && t[whole] == '0')) return false;
  const bool zero = wholeDigits == 1 && t[whole] == '0';
  if (i == t.size()) return !(zero && whole == 1) && (!rule.rounds || rule.scale >= 0);
  if (t[i] != '.') return false;
  const size_t fraction = ++i;
  while (i < t.size() && digit(t[i])) ++i;
  const size_t fractionDigits = i - fraction;
  if (i != t.size() || fractionDigits == 0 || t.back() == '0') return false;
  return !rule.rounds || static_cast<int>(fractionDigits) <= rule.scale;
}

std::string CanonicalNumber(const CanonicalRule& rule, const Variant& v, bool clamp) {
  // An integer is its own canonical text unless the scale rounds to tens or more.
  if (v.kind() == Variant::Kind::Integer && (!rule.rounds || rule.scale >= 0))
    return std::to_string(clamp ? ClampToNineDigits(v.integer()) : v.integer());
  std::string text = NumberText(v, clamp);
  if (AlreadyCanonical(text, rule)) return text;
  Digits d;
  if (!ParseDigits(text, d)) return text;
  if (rule.rounds) RoundDigits(d, d.point + rule.scale);
  return DigitsText(d);
}

int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::string CanonicalDateTime(const CanonicalRule& rule, DateTime t) {
  int64_t unit = 1;
  for (int i = rule.scale; i < 9; ++i) unit *= 10;
  int64_t nanos = t.nanosecond;
  nanos = rule.rounds ? (nanos + unit / 2) / unit * unit : nanos / unit * unit;
  if (nanos >= 1000000000) {  // rounded up into the next second
    nanos -= 1000000000;
    int64_t seconds =
        DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second + 1;
    CivilFromDays(seconds / 86400, t.year, t.month, t.day);
    seconds %= 86400;
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
  }
  t.nanosecond = static_cast<int>(nanos);
  return t.ToString();
}

// Cuts to `count` UTF-8 characters; true when something was cut.
bool CutCharacters(std::string& text, size_t count) {
  size_t i = 0;
  while (i < text.size() && count > 0) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    --count;
  }
  if (i >= text.size()) return false;
  text.resize(i);
  return true;
}

}  // namespace

CanonicalRule CanonicalRuleFor(const ColumnInfo& source, const ColumnInfo& oracle) {
  CanonicalRule r;
  r.clamp = source.type == FieldType::Integer;
  switch (oracle.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Boolean:
      r.kind = CanonicalRule::Kind::Number;
      r.rounds = true;
      r.scale = 0;
      break;
    case FieldType::Decimal:
      r.kind = CanonicalRule::Kind::Number;
      // A NUMBER without precision (or a FLOAT) reports its scale as -127 and is not rounded.
      r.rounds = oracle.precision > 0 && oracle.scale > -127;
      r.scale = oracle.scale;
      break;
    case FieldType::Float:
      r.kind = CanonicalRule::Kind::Float;
      break;
    case FieldType::DateTime:
      r.kind = CanonicalRule::Kind::DateTime;
      r.rounds = oracle.size != kOracleDateBytes;
      r.scale = r.rounds ? std::min(std::max(oracle.scale, 0), 9) : 0;
      break;
    case FieldType::Memo:
      r.kind = CanonicalRule::Kind::LongText;
      break;
    case FieldType::Blob:
      r.kind = CanonicalRule::Kind::Binary;
      break;
    default:
      r.kind = CanonicalRule::Kind::Text;
      break;
  }
  return r;
}

std::optional<std::string> Canonical(const CanonicalRule& rule, const Variant& value, bool fromSource) {
  if (value.IsNull()) return std::nullopt;
  switch (rule.kind) {
    case CanonicalRule::Kind::Text: {
      std::string text = value.AsString();
      if (text.empty()) return std::nullopt;  // Oracle holds '' as NULL
      size_t end = text.size();
      while (end > 0 && text[end - 1] == ' ') --end;
      text.resize(end == 0 ? 1 : end);  // a blank-only text keeps one blank
      return text;
    }
    case CanonicalRule::Kind::LongText:
    case CanonicalRule::Kind::Binary: {
      std::string bytes = value.kind() == Variant::Kind::Bytes ? value.bytes().data : value.AsString();
      if (bytes.empty()) return std::nullopt;
      return bytes;
    }
    case CanonicalRule::Kind::Number:
      return CanonicalNumber(rule, value, fromSource && rule.clamp);
    case CanonicalRule::Kind::Float: {
      if (value.kind() == Variant::Kind::Text || value.kind() == Variant::Kind::Decimal) {
        const std::string text = value.AsString();
        char* end = nullptr;
        const double x = std::strtod(text.c_str(), &end);
        return end != nullptr && *end == '\0' && !text.empty() ? ShortestDouble(x) : text;
      }
      try {
        return ShortestDouble(value.AsFloat());
      } catch (const std::exception&) {
        return value.AsString();
      }
    }
    case CanonicalRule::Kind::DateTime:
      if (value.kind() == Variant::Kind::DateTime) return CanonicalDateTime(rule, value.datetime());
      return value.AsString();
  }
  return value.AsString();
}

std::string ShownCanonical(const CanonicalRule& rule, const std::optional<std::string>& canonical) {
  if (!canonical) return "NULL";
  std::string text = *canonical;
  if (rule.kind == CanonicalRule::Kind::Binary) {
    std::string hex = "0x";
    for (unsigned char c : text) {
      if (hex.size() > kShownCharacters + 2) break;
      hex += fmt::format("{:02X}", c);
    }
    text = hex;
  }
  const bool cut = CutCharacters(text, kShownCharacters);
  if (rule.kind == CanonicalRule::Kind::Text || rule.kind == CanonicalRule::Kind::LongText)
    text = "'" + text + "'";
  return cut ? text + "..." : text;
}

}  // namespace kestrel
