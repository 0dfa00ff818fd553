#include "tables/ContentCanonical.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "base/TextUtil.h"
#include "db/DecimalDigits.h"
#include "db/OracleCalendar.h"
#include "tables/CopyRules.h"

namespace kestrel {

namespace {

constexpr size_t kShownCharacters = 100;
// Oracle describes a DATE column with 7 bytes; a TIMESTAMP with 11 or more.
constexpr int kOracleDateBytes = 7;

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
    case Variant::Kind::Float:
      // The shortest decimal that reads back as the same double: what a NUMBER can hold of it (its
      // exact binary expansion may take hundreds of digits), and what the copy sends.
      return ShortestDouble(v.floating());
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
  // 38 digits fit any NUMBER and FLOAT(126); fewer bits may round them.
  if (rule.floatBits > 0 && rule.floatBits < 126) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
  const size_t whole = i;
  while (i < t.size() && digit(t[i])) ++i;
  const size_t wholeDigits = i - whole;
  if (wholeDigits == 0 || (wholeDigits > 1 && t[whole] == '0')) return false;
  const bool zero = wholeDigits == 1 && t[whole] == '0';
  if (i == t.size()) return !(zero && whole == 1) && wholeDigits <= 38 && (!rule.rounds || rule.scale >= 0);
  if (t[i] != '.') return false;
  const size_t fraction = ++i;
  while (i < t.size() && digit(t[i])) ++i;
  const size_t fractionDigits = i - fraction;
  if (i != t.size() || fractionDigits == 0 || t.back() == '0') return false;
  if (wholeDigits + fractionDigits > 38) return false;
  return !rule.rounds || static_cast<int>(fractionDigits) <= rule.scale;
}

std::string CanonicalNumber(const CanonicalRule& rule, const Variant& v, bool clamp) {
  // An integer is its own canonical text unless the scale rounds to tens or more, or a FLOAT of
  // fewer bits keeps fewer than its digits.
  if (v.kind() == Variant::Kind::Integer && (!rule.rounds || rule.scale >= 0) &&
      (rule.floatBits == 0 || rule.floatBits >= 126))
    return std::to_string(clamp ? ClampToNineDigits(v.integer()) : v.integer());
  std::string text = NumberText(v, clamp);
  // A plain text of at most 126 characters lies within NUMBER's range (1e126 takes 127 digits, a
  // magnitude below 1e-130 more than 130 places): a longer one is read and held to the range.
  if (text.size() <= 126 && AlreadyCanonical(text, rule)) return text;
  // Blanks around the number are allowed; other white space makes it no number.
  std::string_view number = text;
  while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
  while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
  std::optional<DecimalDigits> d = ParseDigits(number);
  if (!d) return text;
  // Oracle keeps a magnitude below its NUMBER's range as zero, and no more digits than it holds.
  if (rule.floatBits > 0) {
    HoldToFloat(*d, rule.floatBits);
  } else {
    HoldToNumberRange(*d);
    if (rule.rounds) RoundDigits(*d, d->point + rule.scale);
  }
  return DigitsText(*d);
}

std::string CanonicalDateTime(const CanonicalRule& rule, DateTime t) {
  int64_t unit = 1;
  for (int i = rule.scale; i < 9; ++i) unit *= 10;
  int64_t nanos = t.nanosecond;
  nanos = rule.rounds ? (nanos + unit / 2) / unit * unit : nanos / unit * unit;
  if (nanos >= 1000000000) {  // rounded up into the next second
    nanos -= 1000000000;
    AddOneSecond(t.year, t.month, t.day, t.hour, t.minute, t.second);
  }
  t.nanosecond = static_cast<int>(nanos);
  return t.ToString();
}

// Cuts to `count` UTF-8 characters; true when something was cut.
bool CutCharacters(std::string& text, size_t count) {
  const size_t end = Utf8Prefix(text, count);
  if (end >= text.size()) return false;
  text.resize(end);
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
      // A NUMBER without precision reports its scale as -127 and is not rounded; a FLOAT reports
      // it too, with its binary precision.
      r.rounds = oracle.precision > 0 && oracle.scale > -127;
      r.scale = oracle.scale;
      if (oracle.precision > 0 && oracle.scale == -127) r.floatBits = oracle.precision;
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
      const std::string text = value.AsString();
      if (text.empty()) return std::nullopt;  // Oracle holds '' as NULL
      std::string cut = TrimRightBlanks(text);
      return cut.empty() ? std::string(" ") : cut;  // a blank-only text keeps one blank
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
