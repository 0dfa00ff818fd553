#pragma once
// Copy Rows' writer: the rows of a source data set posted into the target query of one table, each
// value as Copy Rows writes it (CopyValues.h), in arrays when the target posts in arrays. The copy
// feeds it SQL Server's rows; the probe feeds it rows of its own through the same path.

#include <string>
#include <vector>

#include "db/DataSet.h"
#include "db/OraQuery.h"
#include "tables/CopyValues.h"

namespace kestrel {

class CopyOutlet;
struct TableAccount;

class RowWriter {
 public:
  // `source` and `target` are open, the target on CopyTargetQuery(table). Pairs their columns by
  // name (letter case ignored), in the source's order, each with its CopyRule; a column on one side
  // only is named in the account's sourceOnlyColumns or targetOnlyColumns and left out.
  RowWriter(const std::string& table, DataSet& source, OraQuery& target, CopyOutlet& out,
            TableAccount& account);

  // Posts the source's current row as a new row of the target. A post that Oracle refuses is
  // cancelled: the target's post-error event has logged and counted it (now, or when its array is
  // sent). A row one of whose values cannot be set is cancelled, logged through the outlet with the
  // row named by the account's rowKey from the source's values, and counted: false for it alone.
  bool Write();

 private:
  struct ColumnCopy {
    Field* src;
    Field* dst;
    CopyRule rule;
  };
  void LogRowError(const std::string& column, const std::exception& e);

  std::string table_;
  DataSet& source_;
  OraQuery& target_;
  CopyOutlet& out_;
  TableAccount& account_;
  std::vector<ColumnCopy> columns_;
  Variant scratch_;
};

}  // namespace kestrel
