#pragma once
// Rows of the probe's own, written into a table of the scratch schema through Copy Rows' writer
// (RowWriter, in arrays, as the copy posts them) and read back: for the probes that hold Oracle's
// answer to chosen values against what the copy expects.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/Driver.h"

namespace kestrel {

class Context;

struct ProbeColumn {
  std::string name;
  FieldType type;  // the type the copy reads such a value as from SQL Server
};

// A row Oracle refused: its error, and the line that names the row as Copy Rows names a refused
// row in the run log ("Row: anRow=3").
struct RowRefusal {
  std::string error;
  std::string row;
};

struct WrittenRows {
  std::map<int64_t, RowRefusal> refused;  // by the row's number
  // What kept rows out other than a row's refusal: the target not opened, an array refused whole,
  // a value that could not be set, the commit refused (a deferred constraint's error comes here).
  std::string tableError;
  // The rows read back after the commit, by number; values in the order of the columns written,
  // NULL where Oracle's table lacks the column. `oracleColumns` describes them as Oracle does.
  std::map<int64_t, Row> stored;
  std::vector<ColumnInfo> oracleColumns;
  std::string readError;
};

// Writes `rows` (values in the order of `columns`; the first column numbers the rows and names a
// refused one) into `table` of the current schema on ctx.orasORA, in one transaction committed at
// its end, then reads the table back. When `logged`, a refusal is an error entry of the run log as
// the night's would be; a refusal the probe provokes on purpose is only kept here. May throw
// RunStopped.
WrittenRows WriteProbeRows(Context& ctx, const std::string& table, const std::vector<ProbeColumn>& columns,
                           const std::vector<Row>& rows, bool logged);

}  // namespace kestrel
