#pragma once
// A prepared ODBC statement.

#include <memory>
#include <string>

#include "db/Driver.h"
#include "db/odbc/OdbcConnection.h"
#include "db/odbc/OdbcParams.h"

namespace kestrel::odbc {

class OdbcStatement : public Statement {
 public:
  // Prepares `sql` on the session. Throws DatabaseError.
  OdbcStatement(std::shared_ptr<Session> session, std::string sql);
  ~OdbcStatement() override;

  std::unique_ptr<ResultSet> Query(const std::vector<Variant>& params) override;
  int64_t Execute(const std::vector<Variant>& params) override;
  std::vector<std::optional<DatabaseError>> ExecuteBatch(const std::vector<Row>& rows) override;
  // Parameters that are NULL in every row of a call bind with their column's type.
  void SetParamTypes(const std::vector<ColumnInfo>& columns) override;

 private:
  // Closes the open cursor and forgets the bound columns and parameters.
  void Reset();
  // Runs the statement once for every row of `params_`; returns the SQLExecute code.
  SQLRETURN Run();
  int64_t RunOne(const std::vector<Variant>& params);

  // ExecuteBatch's parts (OdbcBatch.cpp). `order` lists row numbers of `rows`; [a, b) a part of it.
  struct ArrayResult;
  // Runs rows order[a..b) as one array (or row by row where the driver has no arrays), each row's
  // outcome into `out`. A failed array is undone and its rows run again in smaller parts, so every
  // row ends up either in or with its own error. `useHints`: split at the row the driver names.
  void RunPart(const std::vector<Row>& rows, const std::vector<size_t>& order, size_t a, size_t b,
               std::vector<std::optional<DatabaseError>>& out, bool useHints);
  // One execute of rows order[a..b) as a parameter array; the caller keeps or undoes its work.
  ArrayResult RunArray(const std::vector<Row>& rows, const std::vector<size_t>& order, size_t a, size_t b);
  // Runs one row alone; its error goes to `error`.
  void RunSingle(const Row& row, std::optional<DatabaseError>& error);
  // The statement's number of parameters, or `fallback` when the driver cannot tell.
  size_t ParamCount(size_t fallback);

  std::shared_ptr<Session> session_;
  std::shared_ptr<Handle> stmt_;
  std::string sql_;
  ParamArrays params_;
  std::vector<Variant::Kind> declared_;  // from SetParamTypes; Null where unknown
  // Shared with the open result set, which may touch the cursor only while this is true.
  std::shared_ptr<bool> cursorOpen_;
};

}  // namespace kestrel::odbc
