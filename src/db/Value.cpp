#include "db/Value.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace kestrel {

const char* FieldTypeName(FieldType type) {
  switch (type) {
    case FieldType::Unknown: return "Unknown";
    case FieldType::SmallInt: return "SmallInt";
    case FieldType::Integer: return "Integer";
    case FieldType::LargeInt: return "LargeInt";
    case FieldType::Decimal: return "Decimal";
    case FieldType::Float: return "Float";
    case FieldType::String: return "String";
    case FieldType::FixedChar: return "FixedChar";
    case FieldType::Memo: return "Memo";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Blob: return "Blob";
  }
  return "Unknown";
}

std::string DateTime::ToString() const {
  const auto inRange = [](int v, int most) { return v >= 0 && v <= most; };
  if (!inRange(year, 9999) || !inRange(month, 99) || !inRange(day, 99) || !inRange(hour, 99) ||
      !inRange(minute, 99) || !inRange(second, 99) || !inRange(nanosecond, 999999999)) {
    std::string s = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day, hour, minute, second);
    if (nanosecond != 0) {
      std::string frac = fmt::format("{:09}", nanosecond);
      while (!frac.empty() && frac.back() == '0') frac.pop_back();
      s += "." + frac;
    }
    return s;
  }
  // Written digit by digit: the content verification formats one per date-time value it reads.
  char text[30];
  char* at = text;
  const auto put = [&at](int value, int width, char after) {
    for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
    at += width;
    if (after != 0) *at++ = after;
  };
  put(year, 4, '-');
  put(month, 2, '-');
  put(day, 2, ' ');
  put(hour, 2, ':');
  put(minute, 2, ':');
  put(second, 2, 0);
  if (nanosecond != 0) {
    *at++ = '.';
    put(nanosecond, 9, 0);
    while (at[-1] == '0') --at;
  }
  return std::string(text, at);
}

namespace {

// Parses an integer or a plain decimal text, cutting any fraction toward zero.
int64_t ParseIntegerText(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  std::string_view s(text.data() + b, e - b);
  if (size_t dot = s.find('.'); dot != std::string_view::npos) {
    for (char c : s.substr(dot + 1))
      if (c < '0' || c > '9') throw std::invalid_argument("'" + text + "' is not a valid integer value");
    s = s.substr(0, dot);
    if (s.empty() || s == "-" || s == "+") return 0;
  }
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t out = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec == std::errc::result_out_of_range) throw std::out_of_range("'" + text + "' is out of the integer range");
  if (ec != std::errc() || ptr != s.data() + s.size() || s.empty())
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return out;
}

double ParseFloatText(const std::string& text) {
  size_t pos = 0;
  try {
    double d = std::stod(text, &pos);
    if (pos != text.size()) throw std::invalid_argument("");
    return d;
  } catch (const std::exception&) {
    throw std::invalid_argument("'" + text + "' is not a valid floating point value");
  }
}

}  // namespace

std::string Variant::AsString() const {
  switch (kind()) {
    case Kind::Null: return {};
    case Kind::Integer: return std::to_string(integer());
    case Kind::Decimal: return decimal().text;
    case Kind::Float: return fmt::format("{}", floating());
    case Kind::Text: return text();
    case Kind::DateTime: return datetime().ToString();
    case Kind::Boolean: return boolean() ? "True" : "False";
    case Kind::Bytes: return bytes().data;
  }
  return {};
}

int64_t Variant::AsInteger() const {
  switch (kind()) {
    case Kind::Null: return 0;
    case Kind::Integer: return integer();
    case Kind::Decimal: return ParseIntegerText(decimal().text);
    case Kind::Float: {
      double d = std::trunc(floating());
      if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
        throw std::out_of_range(fmt::format("{} is out of the integer range", floating()));
      return static_cast<int64_t>(d);
    }
    case Kind::Text: return ParseIntegerText(text());
    case Kind::DateTime: throw std::invalid_argument("a date is not an integer value");
    case Kind::Boolean: return boolean() ? 1 : 0;
    case Kind::Bytes: throw std::invalid_argument("binary data is not an integer value");
  }
  return 0;
}

double Variant::AsFloat() const {
  switch (kind()) {
    case Kind::Null: return 0;
    case Kind::Integer: return static_cast<double>(integer());
    case Kind::Decimal: return ParseFloatText(decimal().text);
    case Kind::Float: return floating();
    case Kind::Text: return ParseFloatText(text());
    case Kind::Boolean: return boolean() ? 1 : 0;
    default: throw std::invalid_argument("value is not a number");
  }
}

std::string DebugString(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Null: return "NULL";
    case Variant::Kind::Integer: return std::to_string(v.integer());
    case Variant::Kind::Decimal: return "dec:" + v.decimal().text;
    case Variant::Kind::Float: return fmt::format("float:{}", v.floating());
    case Variant::Kind::Text: return "\"" + v.text() + "\"";
    case Variant::Kind::DateTime: return "date:" + v.datetime().ToString();
    case Variant::Kind::Boolean: return v.boolean() ? "true" : "false";
    case Variant::Kind::Bytes: return fmt::format("bytes[{}]", v.bytes().data.size());
  }
  return "?";
}

}  // namespace kestrel
