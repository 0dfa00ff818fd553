#include "db/odbc/OdbcTypes.h"

#include <algorithm>
#include <cstring>

namespace kestrel::odbc {

namespace {

// Text and binary columns wider than this are read in pieces rather than bound in blocks.
constexpr SQLULEN kMaxBoundChars = 4000;
// SQL Server types some drivers report with their own codes.
constexpr SQLSMALLINT kSsXml = -152;

}  // namespace

ColumnPlan PlanColumn(std::string name, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits) {
  ColumnPlan p;
  p.info.name = std::move(name);
  p.sqlType = sqlType;
  FieldType& t = p.info.type;
  auto integer = [&](FieldType type) {
    t = type;
    p.form = CForm::Integer;
    p.info.precision = static_cast<int>(size);
    p.width = sizeof(SQLBIGINT);
  };
  // Characters of a text column in UTF-8 take up to 4 bytes.
  auto text = [&](FieldType type) {
    t = type;
    p.form = CForm::Text;
    if (size == 0 || size > kMaxBoundChars || type == FieldType::Memo) {
      p.isLong = true;
      if (t == FieldType::String && size == 0) t = FieldType::Memo;
      p.info.size = t == FieldType::Memo ? 0 : static_cast<int>(std::min<SQLULEN>(size, 0x7fffffff));
    } else {
      p.info.size = static_cast<int>(size);
      p.width = static_cast<SQLLEN>(size) * 4 + 1;
    }
  };
  switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
      integer(FieldType::SmallInt);
      break;
    case SQL_INTEGER:
      integer(FieldType::Integer);
      break;
    case SQL_BIGINT:
      integer(FieldType::LargeInt);
      break;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      t = FieldType::Decimal;
      p.form = CForm::Text;
      p.info.precision = static_cast<int>(size);
      p.info.scale = digits;
      // Sign, leading zero, point and terminator; drivers that do not know the precision say 0.
      if (size == 0 || size > 200)
        p.isLong = true;
      else
        p.width = std::max<SQLLEN>(static_cast<SQLLEN>(size) + 4, 48);
      break;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      t = FieldType::Float;
      p.form = CForm::Double;
      p.info.precision = static_cast<int>(size);
      p.width = sizeof(double);
      break;
    case SQL_BIT:
      t = FieldType::Boolean;
      p.form = CForm::Bit;
      p.width = sizeof(SQLCHAR);
      break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:  // ODBC 2 codes, still sent by some drivers
    case SQL_TIMESTAMP:
    case SQL_TIME:
    case SQL_TYPE_TIME:
      t = FieldType::DateTime;
      p.form = CForm::Timestamp;
      p.timeOnly = sqlType == SQL_TYPE_TIME || sqlType == SQL_TIME;
      p.info.precision = digits;
      p.width = sizeof(SQL_TIMESTAMP_STRUCT);
      break;
    case SQL_CHAR:
    case SQL_WCHAR:
      text(FieldType::FixedChar);
      break;
    case SQL_VARCHAR:
    case SQL_WVARCHAR:
      text(FieldType::String);
      break;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case kSsXml:
      text(FieldType::Memo);
      break;
    case SQL_GUID:
      text(FieldType::FixedChar);
      break;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      t = FieldType::Blob;
      p.form = CForm::Binary;
      if (sqlType == SQL_LONGVARBINARY || size == 0 || size > kMaxBoundChars) {
        p.isLong = true;
      } else {
        p.info.size = static_cast<int>(size);
        p.width = static_cast<SQLLEN>(size);
      }
      break;
    default:
      // Types without a counterpart (intervals, server-specific types) arrive as their text.
      text(size == 0 ? FieldType::Memo : FieldType::String);
      break;
  }
  return p;
}

SQLSMALLINT CTypeOf(CForm form) {
  switch (form) {
    case CForm::Integer:
      return SQL_C_SBIGINT;
    case CForm::Double:
      return SQL_C_DOUBLE;
    case CForm::Bit:
      return SQL_C_BIT;
    case CForm::Timestamp:
      return SQL_C_TYPE_TIMESTAMP;
    case CForm::Text:
      return SQL_C_CHAR;
    case CForm::Binary:
      return SQL_C_BINARY;
  }
  return SQL_C_CHAR;
}

Variant FixedValue(const ColumnPlan& plan, const void* data) {
  switch (plan.form) {
    case CForm::Integer: {
      SQLBIGINT v;
      std::memcpy(&v, data, sizeof v);
      return Variant(static_cast<int64_t>(v));
    }
    case CForm::Double: {
      double v;
      std::memcpy(&v, data, sizeof v);
      return Variant(v);
    }
    case CForm::Bit:
      return Variant(*static_cast<const SQLCHAR*>(data) != 0);
    case CForm::Timestamp: {
      SQL_TIMESTAMP_STRUCT ts;
      std::memcpy(&ts, data, sizeof ts);
      DateTime d{ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction)};
      if (plan.timeOnly) {
        d.year = 1899;
        d.month = 12;
        d.day = 30;
      }
      return Variant(d);
    }
    case CForm::Text:
    case CForm::Binary:
      break;
  }
  return Variant();
}

Variant TextValue(const ColumnPlan& plan, std::string bytes) {
  if (plan.form == CForm::Binary) return Variant(Bytes{std::move(bytes)});
  if (plan.info.type == FieldType::Decimal) {
    // Some drivers leave out the zero before the point (".5", "-.5").
    if (!bytes.empty() && bytes[0] == '.')
      bytes.insert(0, "0");
    else if (bytes.size() > 1 && bytes[0] == '-' && bytes[1] == '.')
      bytes.insert(1, "0");
    return Variant(Decimal{std::move(bytes)});
  }
  return Variant(std::move(bytes));
}

}  // namespace kestrel::odbc
