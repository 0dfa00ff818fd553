#include "StandinColumnType.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace standin {

namespace {

using Kind = ColumnType::Kind;

struct Reader {
  std::string_view s;
  size_t i = 0;

  void Blanks() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  // The next word in upper case (letters, digits, '_'), or "" when none stands there.
  std::string Word() {
    Blanks();
    std::string w;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
      w += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
    return w;
  }
  // Takes `c` (after blanks) when it is next; otherwise moves nowhere.
  bool Take(char c) {
    const size_t at = i;
    Blanks();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    i = at;
    return false;
  }
  // Takes the word `w` when it is next.
  bool TakeWord(const char* w) {
    const size_t at = i;
    if (Word() == w) return true;
    i = at;
    return false;
  }
  // An unsigned whole number (held to a billion, beyond every limit), or nothing.
  std::optional<long> Whole() {
    Blanks();
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    long n = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
      n = std::min(n * 10 + (s[i] - '0'), 1000000000L);
    return n;
  }
};

const TypeRefusal kNoRightParenthesis{907, "missing right parenthesis"};

// The kinds by their names; the two-word names are read from their first word.
const std::map<std::string, Kind>& Kinds() {
  static const std::map<std::string, Kind> kinds = {
      {"VARCHAR2", Kind::VarChar2},     {"VARCHAR", Kind::VarChar2},   {"NVARCHAR2", Kind::NVarChar2},
      {"CHAR", Kind::Char},             {"NCHAR", Kind::NChar},        {"RAW", Kind::Raw},
      {"NUMBER", Kind::Number},         {"NUMERIC", Kind::Number},     {"DECIMAL", Kind::Number},
      {"INTEGER", Kind::Number},        {"INT", Kind::Number},         {"SMALLINT", Kind::Number},
      {"FLOAT", Kind::Float},           {"REAL", Kind::Float},         {"DOUBLE", Kind::Float},
      {"DATE", Kind::Date},             {"TIMESTAMP", Kind::Timestamp}, {"CLOB", Kind::Clob},
      {"NCLOB", Kind::NClob},           {"BLOB", Kind::Blob},          {"LONG", Kind::Long},
      {"BINARY_FLOAT", Kind::BinaryFloat}, {"BINARY_DOUBLE", Kind::BinaryDouble}};
  return kinds;
}

// NUMBER [(p | * [, s])]: precision 1 to 38, scale -84 to 127.
std::optional<TypeRefusal> ReadNumber(Reader& r, ColumnType& t) {
  const bool ansiInteger = t.word == "INTEGER" || t.word == "INT" || t.word == "SMALLINT";
  // NUMERIC and DECIMAL without a precision, and the integer types, hold integers of 38 digits.
  t.hasScale = t.word != "NUMBER";
  if (t.hasScale) t.precision = 38;
  if (ansiInteger || !r.Take('(')) return std::nullopt;
  t.hasScale = true;
  t.precision = 38;
  if (!r.Take('*')) {
    const auto p = r.Whole();
    if (!p) return kNoRightParenthesis;
    if (*p < 1 || *p > 38) return TypeRefusal{1727, "numeric precision specifier is out of range (1 to 38)"};
    t.precision = static_cast<int>(*p);
  }
  if (r.Take(',')) {
    const bool negative = r.Take('-');
    if (!negative) r.Take('+');
    const auto s = r.Whole();
    if (!s) return kNoRightParenthesis;
    const long scale = negative ? -*s : *s;
    if (scale < -84 || scale > 127)
      return TypeRefusal{1728, "numeric scale specifier is out of range (-84 to 127)"};
    t.scale = static_cast<int>(scale);
  }
  if (!r.Take(')')) return kNoRightParenthesis;
  return std::nullopt;
}

// The size in parentheses of a text or RAW type, with BYTE or CHAR where the type allows it.
std::optional<TypeRefusal> ReadLength(Reader& r, ColumnType& t, LengthSemantics semantics) {
  const bool national = t.kind == Kind::NVarChar2 || t.kind == Kind::NChar;
  const bool fixed = t.kind == Kind::Char || t.kind == Kind::NChar;
  t.charSemantics = national || (t.kind != Kind::Raw && semantics == LengthSemantics::Char);
  if (!r.Take('(')) {
    if (!fixed) return TypeRefusal{906, "missing left parenthesis"};
    t.length = 1;
    return std::nullopt;
  }
  const auto n = r.Whole();
  if (!n) return kNoRightParenthesis;
  if (!national && t.kind != Kind::Raw) {
    if (r.TakeWord("CHAR"))
      t.charSemantics = true;
    else if (r.TakeWord("BYTE"))
      t.charSemantics = false;
  }
  if (!r.Take(')')) return kNoRightParenthesis;
  if (*n == 0) return TypeRefusal{1723, "zero-length columns are not allowed"};
  // MAX_STRING_SIZE = STANDARD: 4000 bytes for VARCHAR2, 2000 for CHAR and RAW; the national
  // types count AL16UTF16 characters of two bytes.
  const long limit = t.kind == Kind::VarChar2 ? 4000 : t.kind == Kind::NVarChar2 ? 2000 : t.kind == Kind::NChar ? 1000 : 2000;
  if (*n > limit) return TypeRefusal{910, "specified length too long for its datatype"};
  t.length = static_cast<int>(*n);
  return std::nullopt;
}

// An optional "(n)" of FLOAT (binary precision 1 to 126) or TIMESTAMP (0 to 9 fraction digits).
std::optional<TypeRefusal> ReadPrecision(Reader& r, ColumnType& t) {
  if (!r.Take('(')) return std::nullopt;
  const auto n = r.Whole();
  if (!n || !r.Take(')')) return kNoRightParenthesis;
  if (t.kind == Kind::Float) {
    if (*n < 1 || *n > 126) return TypeRefusal{1724, "floating point precision is out of range (1 to 126)"};
    t.precision = static_cast<int>(*n);
  } else {
    if (*n > 9) return TypeRefusal{30088, "datetime/interval precision is out of range"};
    t.fraction = static_cast<int>(*n);
  }
  return std::nullopt;
}

}  // namespace

std::variant<ColumnType, TypeRefusal> ReadColumnType(std::string_view text, LengthSemantics semantics) {
  Reader r{text};
  ColumnType t;
  t.word = r.Word();
  const auto found = Kinds().find(t.word);
  if (found == Kinds().end()) return TypeRefusal{902, "invalid datatype"};
  t.kind = found->second;
  std::optional<TypeRefusal> refusal;
  switch (t.kind) {
    case Kind::VarChar2:
    case Kind::NVarChar2:
    case Kind::Char:
    case Kind::NChar:
    case Kind::Raw:
      refusal = ReadLength(r, t, semantics);
      break;
    case Kind::Number:
      refusal = ReadNumber(r, t);
      break;
    case Kind::Float:
      // REAL is FLOAT(63) and DOUBLE PRECISION FLOAT(126); FLOAT alone is FLOAT(126).
      if (t.word == "DOUBLE" && !r.TakeWord("PRECISION")) return TypeRefusal{902, "invalid datatype"};
      t.precision = t.word == "REAL" ? 63 : 126;
      if (t.word == "FLOAT") refusal = ReadPrecision(r, t);
      break;
    case Kind::Timestamp:
      refusal = ReadPrecision(r, t);
      break;
    case Kind::Long:
      if (r.TakeWord("RAW")) t.kind = Kind::LongRaw;
      break;
    default:
      break;
  }
  if (refusal) return *refusal;
  t.end = r.i;
  // No type takes a (second) list of sizes.
  if (r.Take('(')) return kNoRightParenthesis;
  return t;
}

}  // namespace standin
