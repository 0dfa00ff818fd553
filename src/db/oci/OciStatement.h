#pragma once
// A prepared OCI statement: binds by position (":1", ":2", ...), executes with the connection's
// autocommit, runs arrays of rows in one execute with batch errors.

#include <memory>
#include <string>
#include <vector>

#include "db/Driver.h"
#include "db/oci/OciBinds.h"
#include "db/oci/OciConnection.h"

namespace kestrel::oci {

// Owns one prepared statement handle; shared by the statement and its result set.
struct OciStmtHolder {
  std::shared_ptr<OciSessionCore> core;
  OCIStmt* stmt = nullptr;
  // Bind and define handles by position, handed back to OCI on every execute so it reuses them
  // instead of allocating new ones for the life of the statement.
  std::vector<OCIBind*> binds;
  std::vector<OCIDefine*> defines;
  OciStmtHolder(std::shared_ptr<OciSessionCore> c, const std::string& sql);
  ~OciStmtHolder();
  OciStmtHolder(const OciStmtHolder&) = delete;
  OciStmtHolder& operator=(const OciStmtHolder&) = delete;
};

class OciStatement : public Statement {
 public:
  // Prepares `sql`. Throws DatabaseError when Oracle refuses it.
  OciStatement(std::shared_ptr<OciSessionCore> core, const std::string& sql);

  std::unique_ptr<ResultSet> Query(const std::vector<Variant>& params = {}) override;
  int64_t Execute(const std::vector<Variant>& params = {}) override;
  // One execute per chunk of rows; DML runs with OCI_BATCH_ERRORS, so each failing row gets its
  // own ORA error and the others go in. A value that cannot be bound fails its own row only. An
  // error of the whole execute is given to every row of the chunk. A chunk holds at most 4096
  // rows and about 16 MB of bind buffers; a row with a long value over 64 KiB goes alone.
  std::vector<std::optional<DatabaseError>> ExecuteBatch(const std::vector<Row>& rows) override;
  // Fixes each parameter's bind from its target column (see BindFormFor) for every later
  // execute; a column of unknown type leaves its parameter to its values.
  void SetParamTypes(const std::vector<ColumnInfo>& columns) override;
  void SetFetchRows(int rows) override;

 private:
  // Executes `iters` rows; a unit created with compilation errors throws ORA-24344.
  void Run(ub4 iters, ub4 mode);
  ub4 CommitMode() const;

  // Rows from `first` that go in one execute.
  size_t ChunkRows(const std::vector<Row>& rows, size_t first) const;
  const std::vector<std::optional<BindForm>>* Forms() const { return forms_.empty() ? nullptr : &forms_; }

  std::shared_ptr<OciStmtHolder> holder_;
  ub2 type_ = 0;
  ub4 fetchRows_ = 0;  // 0: the driver's own prefetch
  std::vector<std::optional<BindForm>> forms_;
};

}  // namespace kestrel::oci
