#pragma once
// How a result column of an ODBC type is reported and read.

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "db/Driver.h"

namespace kestrel::odbc {

// The C form a column is fetched in.
enum class CForm { Integer, Double, Bit, Timestamp, Text, Binary };

struct ColumnPlan {
  ColumnInfo info;
  SQLSMALLINT sqlType = 0;
  CForm form = CForm::Text;
  bool timeOnly = false;  // SQL_TYPE_TIME: the date part is the zero date 1899-12-30
  // Read with SQLGetData in pieces (no usable bound on the length); otherwise bound in blocks.
  bool isLong = false;
  SQLLEN width = 0;  // bytes of one bound value, terminating zero included
};

// Plans a column from SQLDescribeCol's answer.
ColumnPlan PlanColumn(std::string name, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits);

SQLSMALLINT CTypeOf(CForm form);

// The value of a fixed-width column (Integer, Double, Bit, Timestamp) from its fetched bytes.
Variant FixedValue(const ColumnPlan& plan, const void* data);
// The value of a text or binary column from its bytes.
Variant TextValue(const ColumnPlan& plan, std::string bytes);

}  // namespace kestrel::odbc
