#include "check/OracleValues.h"

#include <charconv>
#include <cstdio>
#include <map>

#include "base/TextEncoding.h"
#include "base/TextUtil.h"
#include "db/DecimalDigits.h"
#include "db/OracleCalendar.h"

namespace kestrel {

namespace {

using Kind = OracleColumn::Kind;

// An Oracle number literal; any exponent an int holds is read, so a huge one shows as too many
// digits rather than as no number.
std::optional<DecimalDigits> ReadNumber(const std::string& raw) {
  return ParseDigits(Trim(raw), std::nullopt);
}

// The number a value stands for, as Oracle converts it; nothing for a value that is no number.
std::optional<DecimalDigits> NumberOf(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Integer:
      return ReadNumber(std::to_string(v.integer()));
    case Variant::Kind::Decimal:
      return ReadNumber(v.decimal().text);
    case Variant::Kind::Float: {
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v.floating());
      return ec == std::errc() ? ReadNumber(std::string(buffer, end)) : std::nullopt;
    }
    case Variant::Kind::Boolean:
      return ReadNumber(v.boolean() ? "1" : "0");
    case Variant::Kind::Text:
      return ReadNumber(v.text());
    default:
      return std::nullopt;
  }
}

// ---- Dates ----

std::string SecondText(const DateTime& t) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buffer;
}

// ---- Texts ----

// The text as the database holds it in a single-byte set: characters it cannot hold become "?";
// `lost` counts them.
std::string InCharset(const std::string& text, const DatabaseCharset& charset, int& lost) {
  lost = 0;
  const std::string target = charset.IconvName();
  if (charset.Unicode() || target.empty()) return text;
  return Utf8ToCharset(text, target, lost);
}

std::string TextOf(const Variant& v) {
  return v.kind() == Variant::Kind::Bytes ? v.bytes().data : v.AsString();
}

bool IsNullForOracle(const Variant& v) {
  if (v.IsNull()) return true;
  // Oracle stores '' as NULL.
  if (v.kind() == Variant::Kind::Text) return v.text().empty();
  if (v.kind() == Variant::Kind::Bytes) return v.bytes().data.empty();
  return false;
}

std::string TooLarge(const ColumnPlace& place, const OracleColumn& column, size_t actual, int maximum) {
  return "ORA-12899: value too large for column \"" + UpperAscii(place.schema) + "\".\"" +
         UpperAscii(place.table) + "\".\"" + column.name + "\" (actual: " + std::to_string(actual) +
         ", maximum: " + std::to_string(maximum) + ")";
}

}  // namespace

bool DatabaseCharset::Unicode() const {
  const std::string n = UpperAscii(name);
  return n.empty() || n == "AL32UTF8" || n == "UTF8" || n == "AL16UTF16" || n == "UTFE";
}

std::string DatabaseCharset::IconvName() const {
  static const std::map<std::string, std::string> names = {
      {"US7ASCII", "ASCII"},          {"WE8MSWIN1252", "CP1252"},
      {"EE8MSWIN1250", "CP1250"},     {"CL8MSWIN1251", "CP1251"},
      {"EL8MSWIN1253", "CP1253"},     {"TR8MSWIN1254", "CP1254"},
      {"BLT8MSWIN1257", "CP1257"},    {"WE8ISO8859P1", "ISO-8859-1"},
      {"EE8ISO8859P2", "ISO-8859-2"}, {"WE8ISO8859P15", "ISO-8859-15"},
      {"CL8ISO8859P5", "ISO-8859-5"}, {"EL8ISO8859P7", "ISO-8859-7"}};
  auto found = names.find(UpperAscii(name));
  return found == names.end() ? std::string() : found->second;
}

ValueVerdict JudgeValue(const OracleColumn& column, const Variant& value, const DatabaseCharset& charset,
                        const ColumnPlace& place) {
  ValueVerdict verdict;
  if (IsNullForOracle(value)) return verdict;
  switch (column.kind) {
    case Kind::VarChar2:
    case Kind::Char: {
      int lost = 0;
      const std::string held = InCharset(TextOf(value), charset, lost);
      const size_t chars = Utf8Length(held);
      size_t bytes = charset.Unicode() ? held.size() : chars;
      const size_t length = column.characters ? chars : bytes;
      if (length > static_cast<size_t>(column.size)) {
        verdict = {ValueFinding::TooLong, TooLarge(place, column, length, column.size)};
        break;
      }
      const int byteLimit = column.kind == Kind::Char ? 2000 : 4000;
      if (column.kind == Kind::Char) bytes += column.size - length;  // padded
      if (bytes > static_cast<size_t>(byteLimit)) {
        verdict = {ValueFinding::TooLong, TooLarge(place, column, bytes, byteLimit)};
        break;
      }
      if (lost > 0) verdict.finding = ValueFinding::LostCharacters;
      break;
    }
    case Kind::Raw:
      if (value.kind() == Variant::Kind::Bytes &&
          value.bytes().data.size() > static_cast<size_t>(column.size))
        verdict = {ValueFinding::TooLong, TooLarge(place, column, value.bytes().data.size(), column.size)};
      break;
    case Kind::Number:
    case Kind::Float: {
      std::optional<DecimalDigits> d = NumberOf(value);
      if (!d) break;
      const std::string before = d->digits;
      if (!(column.kind == Kind::Float ? HoldToFloat(*d, column.precision) : HoldToNumberRange(*d))) {
        verdict = {ValueFinding::TooManyDigits, "ORA-01426: numeric overflow"};
        break;
      }
      if (column.kind == Kind::Float) {
        if (d->digits != before) verdict.finding = ValueFinding::Rounded;
        break;
      }
      RoundDigits(*d, d->point + column.scale);
      if (!d->digits.empty() && d->point > column.precision - column.scale) {
        verdict = {ValueFinding::TooManyDigits,
                   "ORA-01438: value larger than specified precision allowed for this column"};
      } else if (d->digits != before) {
        verdict.finding = ValueFinding::Rounded;
      }
      break;
    }
    case Kind::Date:
    case Kind::Timestamp: {
      if (value.kind() != Variant::Kind::DateTime) break;
      const DateTime& t = value.datetime();
      if (InOracleCalendarGap(t.year, t.month, t.day)) {
        verdict = {ValueFinding::InvalidDate, "ORA-01839: date not valid for month specified"};
      } else if (column.kind == Kind::Date) {
        if (t.nanosecond != 0) verdict.finding = ValueFinding::FractionsCut;
      } else if (t.nanosecond % 1000 != 0) {
        const bool carries = t.nanosecond >= 999999500;
        if (carries && t.year == 9999 && t.month == 12 && t.day == 31 && t.hour == 23 && t.minute == 59 &&
            t.second == 59)
          verdict = {ValueFinding::InvalidDate,
                     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"};
        else
          verdict.finding = ValueFinding::Rounded;
      }
      break;
    }
    case Kind::Clob:
    case Kind::Blob:
      break;
  }
  return verdict;
}

std::optional<std::string> StoredForm(const OracleColumn& column, const Variant& value) {
  if (IsNullForOracle(value)) return std::nullopt;
  switch (column.kind) {
    case Kind::Char: {
      std::string text = TextOf(value);
      const size_t chars = Utf8Length(text);
      if (chars < static_cast<size_t>(column.size)) text.append(column.size - chars, ' ');
      return text;
    }
    case Kind::Number:
    case Kind::Float: {
      std::optional<DecimalDigits> d = NumberOf(value);
      if (!d) return TextOf(value);
      if (column.kind == Kind::Float) {
        HoldToFloat(*d, column.precision);
      } else {
        HoldToNumberRange(*d);
        RoundDigits(*d, d->point + column.scale);
      }
      return DigitsText(*d);
    }
    case Kind::Date:
      if (value.kind() == Variant::Kind::DateTime) return SecondText(value.datetime());
      return TextOf(value);
    case Kind::Timestamp:
      if (value.kind() == Variant::Kind::DateTime) {
        const DateTime& t = value.datetime();
        const int micro = (t.nanosecond + 500) / 1000;
        char fraction[16];
        std::snprintf(fraction, sizeof fraction, ".%07d", micro);  // 1000000 stays after 999999
        return SecondText(t) + fraction;
      }
      return TextOf(value);
    default:
      return TextOf(value);
  }
}

int64_t StoredBytes(const OracleColumn& column, const Variant& value, const DatabaseCharset& charset,
                    bool& lob) {
  lob = false;
  if (IsNullForOracle(value)) return 1;
  switch (column.kind) {
    case Kind::VarChar2:
    case Kind::Char: {
      const std::string text = TextOf(value);
      const int64_t chars = static_cast<int64_t>(Utf8Length(text));
      int64_t bytes = charset.Unicode() ? static_cast<int64_t>(text.size()) : chars;
      if (column.kind == Kind::Char && chars < column.size) bytes += column.size - chars;
      return bytes + (bytes > 250 ? 3 : 1);
    }
    case Kind::Raw:
      return static_cast<int64_t>(TextOf(value).size()) + 1;
    case Kind::Number:
    case Kind::Float: {
      std::optional<DecimalDigits> d = NumberOf(value);
      const int64_t digits = d ? static_cast<int64_t>(d->digits.size()) : 1;
      return (digits + 1) / 2 + 2 + 1;  // exponent byte, pairs of digits, sign, length
    }
    case Kind::Date:
      return 8;
    case Kind::Timestamp:
      return 12;
    case Kind::Clob: {
      lob = true;
      const std::string text = TextOf(value);
      // A multi-byte database keeps CLOB data in two bytes per character.
      return charset.Unicode() ? 2 * static_cast<int64_t>(Utf8Length(text))
                               : static_cast<int64_t>(Utf8Length(text));
    }
    case Kind::Blob:
      lob = true;
      return static_cast<int64_t>(TextOf(value).size());
  }
  return 1;
}

}  // namespace kestrel
