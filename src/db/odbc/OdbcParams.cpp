#include "db/odbc/OdbcParams.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "db/Errors.h"
#include "db/odbc/OdbcErrors.h"

namespace kestrel::odbc {

namespace {

// Longer texts and byte strings go as long types (varchar(max), varbinary(max) on SQL Server).
constexpr size_t kMaxShortText = 4000;
constexpr size_t kMaxShortBinary = 8000;

int FractionDigits(int nanosecond) {
  if (nanosecond == 0) return 0;
  if (nanosecond % 1000000 == 0) return 3;
  if (nanosecond % 1000 == 0) return 6;
  return 9;
}

}  // namespace

std::optional<std::string> ParamArrays::BindProblem(const Variant& v) {
  if (v.kind() != Variant::Kind::DateTime) return std::nullopt;
  const DateTime& d = v.datetime();
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour < 0 ||
      d.hour > 23 || d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59 || d.nanosecond < 0 ||
      d.nanosecond > 999999999)
    return "the date-time " + DebugString(v) + " is outside the range a timestamp parameter holds";
  return std::nullopt;
}

size_t ParamArrays::LaidOutBytes(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Text:
      return v.text().size();
    case Variant::Kind::Bytes:
      return v.bytes().data.size();
    case Variant::Kind::Decimal:
      return v.decimal().text.size();
    case Variant::Kind::DateTime:
      return sizeof(SQL_TIMESTAMP_STRUCT);
    default:
      return sizeof(SQLBIGINT);
  }
}

bool ParamArrays::Build(const std::vector<const Row*>& rows, const std::vector<Variant::Kind>& nullKinds) {
  columns_.clear();
  rows_ = rows.size();
  if (rows.empty()) return true;
  const size_t count = rows.front()->size();
  for (const Row* r : rows)
    if (r->size() != count) throw std::invalid_argument("Parameter rows differ in their number of values");
  for (const Row* r : rows)
    for (size_t c = 0; c < count; ++c)
      if (auto why = BindProblem((*r)[c]))
        throw DatabaseError("Parameter " + std::to_string(c + 1) + " cannot be bound: " + *why, 0, "22008");

  std::vector<Column> columns(count);
  for (size_t c = 0; c < count; ++c) {
    Column& col = columns[c];
    Variant::Kind kind = Variant::Kind::Null;
    size_t longest = 0;
    int wholeDigits = 1, scale = 0, fraction = 0;
    for (const Row* r : rows) {
      const Variant& v = (*r)[c];
      if (v.IsNull()) continue;
      if (kind == Variant::Kind::Null)
        kind = v.kind();
      else if (v.kind() != kind)
        return false;
      switch (kind) {
        case Variant::Kind::Text:
          longest = std::max(longest, v.text().size());
          break;
        case Variant::Kind::Bytes:
          longest = std::max(longest, v.bytes().data.size());
          break;
        case Variant::Kind::Decimal: {
          const std::string& t = v.decimal().text;
          size_t dot = t.find('.');
          size_t sign = !t.empty() && (t[0] == '-' || t[0] == '+') ? 1 : 0;
          size_t whole = (dot == std::string::npos ? t.size() : dot) - sign;
          size_t frac = dot == std::string::npos ? 0 : t.size() - dot - 1;
          wholeDigits = std::max(wholeDigits, static_cast<int>(whole));
          scale = std::max(scale, static_cast<int>(frac));
          longest = std::max(longest, t.size());
          break;
        }
        case Variant::Kind::DateTime:
          fraction = std::max(fraction, FractionDigits(v.datetime().nanosecond));
          break;
        default:
          break;
      }
    }
    // A parameter NULL in every row binds with its column's own type where that is known.
    if (kind == Variant::Kind::Null && c < nullKinds.size()) kind = nullKinds[c];
    switch (kind) {
      case Variant::Kind::Null:
        break;  // defaults: a one-character text, every row NULL
      case Variant::Kind::Integer:
        col.cType = SQL_C_SBIGINT;
        col.sqlType = SQL_BIGINT;
        col.size = 19;
        col.width = sizeof(SQLBIGINT);
        break;
      case Variant::Kind::Float:
        col.cType = SQL_C_DOUBLE;
        col.sqlType = SQL_DOUBLE;
        col.size = 15;
        col.width = sizeof(double);
        break;
      case Variant::Kind::Boolean:
        col.cType = SQL_C_BIT;
        col.sqlType = SQL_BIT;
        col.size = 1;
        col.width = sizeof(SQLCHAR);
        break;
      case Variant::Kind::DateTime:
        col.cType = SQL_C_TYPE_TIMESTAMP;
        col.sqlType = SQL_TYPE_TIMESTAMP;
        col.digits = static_cast<SQLSMALLINT>(fraction);
        col.size = 19 + (fraction ? fraction + 1 : 0);
        col.width = sizeof(SQL_TIMESTAMP_STRUCT);
        break;
      case Variant::Kind::Decimal:
        col.cType = SQL_C_CHAR;
        col.sqlType = SQL_DECIMAL;
        col.size = static_cast<SQLULEN>(wholeDigits + scale);
        col.digits = static_cast<SQLSMALLINT>(scale);
        col.width = static_cast<SQLLEN>(std::max<size_t>(longest, 1));
        break;
      case Variant::Kind::Text:
        // National types, so SQL Server keeps every character of the UTF-8 text.
        col.cType = SQL_C_CHAR;
        col.sqlType = longest > kMaxShortText ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        col.size = std::max<size_t>(longest, 1);
        col.width = static_cast<SQLLEN>(std::max<size_t>(longest, 1));
        break;
      case Variant::Kind::Bytes:
        col.cType = SQL_C_BINARY;
        col.sqlType = longest > kMaxShortBinary ? SQL_LONGVARBINARY : SQL_VARBINARY;
        col.size = std::max<size_t>(longest, 1);
        col.width = static_cast<SQLLEN>(std::max<size_t>(longest, 1));
        break;
    }
    col.data.assign(static_cast<size_t>(col.width) * rows.size(), 0);
    col.indicators.assign(rows.size(), SQL_NULL_DATA);
    for (size_t r = 0; r < rows.size(); ++r) {
      const Variant& v = (*rows[r])[c];
      if (v.IsNull()) continue;
      char* dst = col.data.data() + r * static_cast<size_t>(col.width);
      SQLLEN& ind = col.indicators[r];
      switch (v.kind()) {
        case Variant::Kind::Null:
          break;
        case Variant::Kind::Integer: {
          SQLBIGINT i = v.integer();
          std::memcpy(dst, &i, sizeof i);
          ind = sizeof i;
          break;
        }
        case Variant::Kind::Float: {
          double d = v.floating();
          std::memcpy(dst, &d, sizeof d);
          ind = sizeof d;
          break;
        }
        case Variant::Kind::Boolean:
          *dst = v.boolean() ? 1 : 0;
          ind = 1;
          break;
        case Variant::Kind::DateTime: {
          const DateTime& d = v.datetime();
          SQL_TIMESTAMP_STRUCT ts{static_cast<SQLSMALLINT>(d.year),      static_cast<SQLUSMALLINT>(d.month),
                                  static_cast<SQLUSMALLINT>(d.day),      static_cast<SQLUSMALLINT>(d.hour),
                                  static_cast<SQLUSMALLINT>(d.minute),   static_cast<SQLUSMALLINT>(d.second),
                                  static_cast<SQLUINTEGER>(d.nanosecond)};
          std::memcpy(dst, &ts, sizeof ts);
          ind = sizeof ts;
          break;
        }
        case Variant::Kind::Decimal:
        case Variant::Kind::Text:
        case Variant::Kind::Bytes: {
          const std::string& s = v.kind() == Variant::Kind::Decimal ? v.decimal().text
                                 : v.kind() == Variant::Kind::Text  ? v.text()
                                                                    : v.bytes().data;
          std::memcpy(dst, s.data(), s.size());
          ind = static_cast<SQLLEN>(s.size());
          break;
        }
      }
    }
  }
  columns_ = std::move(columns);
  return true;
}

void ParamArrays::Bind(SQLHSTMT stmt) const {
  for (size_t c = 0; c < columns_.size(); ++c) {
    const Column& col = columns_[c];
    SQLRETURN rc = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(c + 1), SQL_PARAM_INPUT, col.cType,
                                    col.sqlType, col.size, col.digits, const_cast<char*>(col.data.data()),
                                    col.width, const_cast<SQLLEN*>(col.indicators.data()));
    Check(rc, SQL_HANDLE_STMT, stmt, "SQLBindParameter");
  }
}

}  // namespace kestrel::odbc
