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

 private:
  // Closes the open cursor and forgets the bound columns and parameters.
  void Reset();
  // Runs the statement once for every row of `params_`; returns the SQLExecute code.
  SQLRETURN Run();
  int64_t RunOne(const std::vector<Variant>& params);
  // Runs the rows as one array and commits them when the driver takes arrays, the connection is in
  // autocommit mode and every row goes in; returns false, with nothing stored, otherwise.
  bool RunArray(const std::vector<Row>& rows);

  std::shared_ptr<Session> session_;
  std::shared_ptr<Handle> stmt_;
  std::string sql_;
  ParamArrays params_;
  // Shared with the open result set, which may touch the cursor only while this is true.
  std::shared_ptr<bool> cursorOpen_;
};

}  // namespace kestrel::odbc
