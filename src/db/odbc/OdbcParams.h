#pragma once
// Parameter values laid out column by column for SQLBindParameter, for one row or an array of rows.

#include <sql.h>
#include <sqlext.h>

#include <vector>

#include "db/Driver.h"

namespace kestrel::odbc {

class ParamArrays {
 public:
  // Lays out `rows` (each with the same number of values). Returns false when a parameter holds
  // values of different kinds in different rows (NULL goes with any kind); nothing is laid out then.
  // Throws std::invalid_argument when the rows differ in length.
  bool Build(const std::vector<Row>& rows);
  // Binds every parameter to `stmt`; the buffers must stay unchanged until the statement has run.
  void Bind(SQLHSTMT stmt) const;
  size_t RowCount() const { return rows_; }

 private:
  struct Column {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 1;
    SQLSMALLINT digits = 0;
    SQLLEN width = 1;
    std::vector<char> data;
    std::vector<SQLLEN> indicators;
  };
  std::vector<Column> columns_;
  size_t rows_ = 0;
};

}  // namespace kestrel::odbc
