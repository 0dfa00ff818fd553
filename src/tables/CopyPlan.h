#pragma once
// The order in which a copy over several sessions hands out its tables, and the key ranges of the
// tables it copies in parts.

#include <cstdint>
#include <string>
#include <vector>

#include "tables/CopyTable.h"

namespace kestrel {

class MSConnection;

struct PlannedTable {
  std::string name;              // as the table snapshot writes it
  int64_t rows = 0;              // the source's record count (tRX_SysNo: the rows generated; 0 when unknown)
  size_t order = 0;              // position in the table snapshot
  std::vector<CopyRange> parts;  // key ranges that together hold every row once; empty: copied whole
};

// Rows a table must hold, at the least, to be split: more than its fair share (all rows divided
// by `sessions`) and more than `minPartRows`.
int64_t PartThreshold(int64_t allRows, int sessions, int64_t minPartRows);

// Every table of `tables`, largest first by the source's record count (equal counts in the
// snapshot's order). A table above PartThreshold whose primary key (`ixPrimary` "T" in the index
// snapshot `indexSnapshotPath`, when that file exists) has no NULL in the source is cut into
// `sessions` ranges of about equal rows (fewer where key values repeat), from the key's own order on the
// source. Counting or bounding errors are not fatal: the table is then copied whole (a table the source
// cannot count sorts last, its copy reports the error).
std::vector<PlannedTable> PlanCopy(MSConnection& source, const std::vector<std::string>& tables,
                                   const std::string& indexSnapshotPath, int sessions, int64_t minPartRows);

}  // namespace kestrel
