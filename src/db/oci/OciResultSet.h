#pragma once
// Rows of an executed OCI query, fetched one at a time (the statement prefetches) into typed
// defines: NUMBER(1..9) as Integer, other NUMBERs as exact Decimal text, DATE and TIMESTAMP as
// DateTime, CLOB as Memo and BLOB as Blob read whole, ROWID as text.

#include <memory>
#include <vector>

#include "db/Driver.h"
#include "db/oci/OciStatement.h"

namespace kestrel::oci {

class OciResultSet : public ResultSet {
 public:
  // Describes and defines the select list of the executed statement; `select` false gives a
  // result without columns or rows.
  OciResultSet(std::shared_ptr<OciStmtHolder> holder, bool select);
  const std::vector<ColumnInfo>& Columns() const override { return columns_; }
  // Throws DatabaseError when Oracle reports a fetch error or a value cut short.
  bool Next(Row& row) override;

 private:
  struct Slot {
    ub2 dty = SQLT_CHR;
    std::vector<char> buffer;
    sb2 indicator = 0;
    ub2 length = 0;
    ub2 returnCode = 0;
    OciHandle descriptor;  // LOB locator or TIMESTAMP
    void* descriptorPointer = nullptr;
  };
  Variant Read(Slot& slot);
  std::string ReadLob(OCILobLocator* lob, bool characters);

  std::shared_ptr<OciStmtHolder> holder_;
  std::vector<ColumnInfo> columns_;
  std::vector<std::unique_ptr<Slot>> slots_;  // stable addresses: OCI writes into them
  bool done_ = false;
};

}  // namespace kestrel::oci
