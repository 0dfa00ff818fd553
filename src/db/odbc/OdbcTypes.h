#pragma once
// How a result column of an ODBC type is reported and read.
//
// SQL Server types that FreeTDS and Microsoft's drivers report with their own codes:
// - time (-154) is read like SQL_TYPE_TIME: a DateTime on the zero date 1899-12-30, fractions kept;
// - datetimeoffset (-155) is read as its text and becomes a DateTime in UTC (the offset is applied
//   and then dropped), so equal instants stay equal whatever zone they were written in;
// - xml (-152) is read as a memo.
// A real (SQL_REAL) arrives as an exact decimal holding its shortest round-trip text ("0.1", not
// the double 0.100000001490116...), so it reaches a NUMBER column as written.

#include <string>

#include "db/Driver.h"
#include "db/odbc/OdbcApi.h"

namespace kestrel::odbc {

// The C form a column is fetched in.
enum class CForm { Integer, Real, Double, Bit, Timestamp, Text, Binary };

struct ColumnPlan {
  ColumnInfo info;
  SQLSMALLINT sqlType = 0;
  CForm form = CForm::Text;
  bool timeOnly = false;     // SQL_TYPE_TIME: the date part is the zero date 1899-12-30
  bool offsetToUtc = false;  // datetimeoffset: read as text, converted to a DateTime in UTC
  // Read with SQLGetData in pieces (no usable bound on the length); otherwise bound in blocks.
  bool isLong = false;
  SQLLEN width = 0;  // bytes of one bound value, terminating zero included
};

// Plans a column from SQLDescribeCol's answer.
ColumnPlan PlanColumn(std::string name, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits);

SQLSMALLINT CTypeOf(CForm form);

// The value of a fixed-width column (Integer, Double, Bit, Timestamp) from its fetched bytes.
Variant FixedValue(const ColumnPlan& plan, const void* data);
// The value of a text or binary column from its bytes. Throws DatabaseError when a datetimeoffset
// text cannot be read.
Variant TextValue(const ColumnPlan& plan, std::string bytes);

// Joins the pieces in which SQLGetData returns one long text or binary value. The length of a
// piece comes from the indicators (what was left before this call minus what is left after it),
// so a zero byte inside a text (U+0000) keeps the rest of its piece, and a driver that keeps a
// multi-byte character whole for the next piece loses nothing. Only when the driver gives no
// total (SQL_NO_TOTAL) does a text piece end at its terminating zero.
class PieceJoiner {
 public:
  explicit PieceJoiner(bool text) : text_(text) {}
  // One call's result: `data` holds up to `room` bytes (text: a terminator after them), `ind` is the
  // call's indicator, `more` tells that the value goes on in another call.
  void Add(const char* data, size_t room, SQLLEN ind, bool more);
  // The value; call after the last piece.
  std::string Take() { return std::move(value_); }

 private:
  size_t GuessedLength(const char* data, size_t room) const;

  bool text_;
  std::string value_;
  std::string pending_;  // the previous piece, whose length the next indicator tells
  SQLLEN pendingInd_ = SQL_NO_TOTAL;
  bool hasPending_ = false;
};

}  // namespace kestrel::odbc
