#pragma once
// Parameter values laid out column by column for SQLBindParameter, for one row or an array of rows.

#include <optional>
#include <string>
#include <vector>

#include "db/Driver.h"
#include "db/odbc/OdbcApi.h"

namespace kestrel::odbc {

class ParamArrays {
 public:
  // Lays out `rows` (each with the same number of values). Returns false when a parameter holds
  // values of different kinds in different rows (NULL goes with any kind); nothing is laid out then.
  // Throws std::invalid_argument when the rows differ in length, and DatabaseError naming the
  // parameter when a value cannot be bound (see BindProblem). A parameter that is NULL in every row
  // binds as the kind `nullKinds` gives for it, when it gives one.
  bool Build(const std::vector<const Row*>& rows, const std::vector<Variant::Kind>& nullKinds = {});
  // Why `v` cannot be bound at all (a date-time the ODBC structure cannot hold); nothing when it can.
  static std::optional<std::string> BindProblem(const Variant& v);
  // Bytes `v` takes in a laid-out row.
  static size_t LaidOutBytes(const Variant& v);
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
