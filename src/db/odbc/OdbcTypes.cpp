#include "db/odbc/OdbcTypes.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "db/CivilDays.h"
#include "db/Errors.h"

namespace kestrel::odbc {

namespace {

// Text and binary columns wider than this are read in pieces rather than bound in blocks.
constexpr SQLULEN kMaxBoundChars = 4000;
// SQL Server types some drivers report with their own codes.
constexpr SQLSMALLINT kSsXml = -152;
constexpr SQLSMALLINT kSsTime2 = -154;
constexpr SQLSMALLINT kSsTimestampOffset = -155;
// "yyyy-mm-dd hh:mm:ss.fffffff +hh:mm" and room to spare.
constexpr SQLLEN kOffsetTextWidth = 64;

// The shortest digits that read back as the same float, written without an exponent
// (3.4028235e+38 becomes 340282350000000000000000000000000000000, not the float's exact value).
std::string ShortestPlainText(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, r.ptr);  // [-]d[.ddd]e{+|-}xx
  const size_t e = sci.find('e');
  const int exponent = std::stoi(sci.substr(e + 1));
  std::string sign = sci[0] == '-' ? "-" : "";
  std::string digits;
  for (size_t i = sign.size(); i < e; ++i)
    if (sci[i] != '.') digits += sci[i];
  // The value is 0.digits × 10^(exponent + 1).
  const int point = exponent + 1;
  std::string out;
  if (point <= 0)
    out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  else if (static_cast<size_t>(point) >= digits.size())
    out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  else
    out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  if (out == "0") sign.clear();
  return sign + out;
}

// "yyyy-mm-dd hh:mm:ss[.fraction] {+|-}hh:mm" as SQL Server writes a datetimeoffset, in UTC.
DateTime OffsetTextToUtc(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  auto bad = [&] {
    return DatabaseError("The datetimeoffset value \"" + text + "\" could not be read", 0, "22007");
  };
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) throw bad();
  size_t i = static_cast<size_t>(used);
  int nanosecond = 0;
  if (i < text.size() && text[i] == '.') {
    int scale = 100000000;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
      nanosecond += (text[i] - '0') * scale;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  int offsetMinutes = 0;
  if (i < text.size()) {
    int oh = 0, om = 0;
    const char sign = text[i];
    if ((sign != '+' && sign != '-') || std::sscanf(text.c_str() + i + 1, "%d:%d", &oh, &om) != 2)
      throw bad();
    offsetMinutes = (sign == '-' ? -1 : 1) * (oh * 60 + om);
  }
  if (mo < 1 || mo > 12 || d < 1 || d > 31) throw bad();
  int64_t minutes = (DaysFromCivil(y, mo, d) * 24 + h) * 60 + mi - offsetMinutes;
  const int64_t days = (minutes >= 0 ? minutes : minutes - 1439) / 1440;
  minutes -= days * 1440;
  DateTime out;
  CivilFromDays(days, out.year, out.month, out.day);
  out.hour = static_cast<int>(minutes / 60);
  out.minute = static_cast<int>(minutes % 60);
  out.second = s;
  out.nanosecond = nanosecond;
  return out;
}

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
      // Read as the float it is and carried as its shortest decimal text.
      t = FieldType::Decimal;
      p.form = CForm::Real;
      p.width = sizeof(float);
      break;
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
    case kSsTime2:
      t = FieldType::DateTime;
      p.form = CForm::Timestamp;
      p.timeOnly = sqlType == SQL_TYPE_TIME || sqlType == SQL_TIME || sqlType == kSsTime2;
      p.info.precision = digits;
      p.width = sizeof(SQL_TIMESTAMP_STRUCT);
      break;
    case kSsTimestampOffset:
      t = FieldType::DateTime;
      p.form = CForm::Text;
      p.offsetToUtc = true;
      p.info.precision = digits;
      p.width = kOffsetTextWidth;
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
    case CForm::Real:
      return SQL_C_FLOAT;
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
    case CForm::Real: {
      float v;
      std::memcpy(&v, data, sizeof v);
      return Variant(Decimal{ShortestPlainText(v)});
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
  if (plan.offsetToUtc) return Variant(OffsetTextToUtc(bytes));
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

void PieceJoiner::Add(const char* data, size_t room, SQLLEN ind, bool more) {
  if (hasPending_) {
    size_t length = pending_.size();
    if (pendingInd_ != SQL_NO_TOTAL && ind != SQL_NO_TOTAL && pendingInd_ >= ind)
      length = std::min(length, static_cast<size_t>(pendingInd_ - ind));
    else
      length = GuessedLength(pending_.data(), pending_.size());
    value_.append(pending_.data(), length);
    hasPending_ = false;
  }
  if (more) {
    pending_.assign(data, room);
    pendingInd_ = ind;
    hasPending_ = true;
    return;
  }
  // The last piece: its indicator is its length.
  value_.append(data,
                ind != SQL_NO_TOTAL ? std::min(room, static_cast<size_t>(ind)) : GuessedLength(data, room));
}

size_t PieceJoiner::GuessedLength(const char* data, size_t room) const {
  return text_ ? strnlen(data, room) : room;
}

}  // namespace kestrel::odbc
