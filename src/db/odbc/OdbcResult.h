#pragma once
// A forward-only ODBC result: short columns fetched in blocks of rows, long ones read in pieces.

#include <memory>
#include <vector>

#include "db/Driver.h"
#include "db/odbc/OdbcConnection.h"
#include "db/odbc/OdbcTypes.h"

namespace kestrel::odbc {

class OdbcResultSet : public ResultSet {
 public:
  // Describes the open cursor of `stmt` and binds its columns. `open` turns false when the statement
  // runs again; from then on Next throws.
  OdbcResultSet(std::shared_ptr<Session> session, std::shared_ptr<Handle> stmt, std::shared_ptr<bool> open);
  ~OdbcResultSet() override;

  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  bool Next(Row& row) override;

 private:
  struct Bound {
    std::vector<char> data;
    std::vector<SQLLEN> indicators;
  };
  bool FetchBlock();
  // The whole value of column `col` (0-based) of the current row by SQLGetData, in pieces.
  Variant ReadWhole(size_t col);
  Variant BoundValue(size_t col, size_t row);

  std::shared_ptr<Session> session_;  // freed after the statement handle
  std::shared_ptr<Handle> stmt_;
  std::shared_ptr<bool> open_;
  std::vector<ColumnPlan> plans_;
  std::vector<ColumnInfo> columns_;
  bool blocks_ = false;  // false: one row per fetch, every column by SQLGetData
  std::vector<Bound> bound_;
  std::vector<SQLUSMALLINT> rowStatus_;
  SQLULEN fetched_ = 0;
  SQLULEN next_ = 0;
  bool done_ = false;
  std::vector<char> piece_;
};

}  // namespace kestrel::odbc
