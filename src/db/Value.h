#pragma once
// Typed values that travel between the drivers, the components and the steps.
// NULL is distinct from the empty string everywhere.

#include <compare>
#include <cstdint>
#include <string>
#include <variant>

namespace kestrel {

// Column types as a driver reports them.
enum class FieldType {
  Unknown,
  SmallInt,   // 16-bit integer
  Integer,    // 32-bit integer
  LargeInt,   // 64-bit integer
  Decimal,    // exact decimal, carried as text, never through a double
  Float,      // binary floating point
  String,     // variable-length character
  FixedChar,  // fixed-length character (never trimmed)
  Memo,       // long text
  DateTime,   // date and time, seconds and fractions kept
  Boolean,
  Blob,       // binary of any length
};

const char* FieldTypeName(FieldType type);

struct DateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int nanosecond = 0;
  auto operator<=>(const DateTime&) const = default;
  // "yyyy-mm-dd hh:nn:ss", with ".fffffffff" (trailing zeros cut) when nanosecond != 0.
  std::string ToString() const;
};

// Exact decimal number in plain text: optional "-", digits, optional "." and digits.
struct Decimal {
  std::string text;
  auto operator<=>(const Decimal&) const = default;
};

// Raw bytes (BLOB values).
struct Bytes {
  std::string data;
  auto operator<=>(const Bytes&) const = default;
};

// A value of any column type, or NULL. Value semantics.
class Variant {
 public:
  enum class Kind { Null, Integer, Decimal, Float, Text, DateTime, Boolean, Bytes };

  Variant() = default;  // NULL
  Variant(int v) : v_(static_cast<int64_t>(v)) {}
  Variant(int64_t v) : v_(v) {}
  Variant(double v) : v_(v) {}
  Variant(bool v) : v_(v) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(const char* v) : v_(std::string(v)) {}
  Variant(kestrel::DateTime v) : v_(v) {}
  Variant(kestrel::Decimal v) : v_(std::move(v)) {}
  Variant(kestrel::Bytes v) : v_(std::move(v)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsNull() const { return kind() == Kind::Null; }

  // Text form: NULL gives "", integers in decimal, decimals as their text, floats in the
  // shortest form that reads back exactly, dates by DateTime::ToString, booleans "True"/"False",
  // bytes as they are.
  std::string AsString() const;
  // Integer form: NULL gives 0; text and decimals must hold an integer (a fraction is cut toward
  // zero); floats are cut toward zero; booleans give 1 or 0.
  // Throws std::invalid_argument for text that is no number, std::out_of_range when it does not fit.
  int64_t AsInteger() const;
  // Floating form; NULL gives 0. Throws std::invalid_argument for text that is no number.
  double AsFloat() const;

  // Direct access; each requires the matching kind().
  int64_t integer() const { return std::get<int64_t>(v_); }
  const kestrel::Decimal& decimal() const { return std::get<kestrel::Decimal>(v_); }
  double floating() const { return std::get<double>(v_); }
  const std::string& text() const { return std::get<std::string>(v_); }
  const kestrel::DateTime& datetime() const { return std::get<kestrel::DateTime>(v_); }
  bool boolean() const { return std::get<bool>(v_); }
  const kestrel::Bytes& bytes() const { return std::get<kestrel::Bytes>(v_); }

  bool operator==(const Variant& other) const = default;

 private:
  std::variant<std::monostate, int64_t, kestrel::Decimal, double, std::string, kestrel::DateTime,
               bool, kestrel::Bytes>
      v_;
};

// Printable form for test failure messages: NULL, 42, "text", dec:1.50, ...
std::string DebugString(const Variant& v);

}  // namespace kestrel
