#pragma once
// The catalogue's tables tried in the scratch schema, with rows from the source: Create Tables'
// statement for every table of the structure snapshot, then a sample of each table's rows read as
// Copy Rows reads them, written through its array path, read back and held value by value against
// the source under the content verification's canonical form. One probe per table and step.
//
// Runs on ctx's own connections; the Oracle session's current schema must be the scratch user's.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "probe/ProbeResult.h"
#include "tables/CopyTable.h"

namespace kestrel {

class Context;
class MSConnection;

// Rows of a table the probe writes at most.
inline constexpr int64_t kSampleRows = 1000;

// The sample of a table: all its rows, the first kSampleRows in its primary key's order (the key
// range Copy Rows' own partitioning would start with), or else the first kSampleRows the source
// gives.
struct TableSample {
  std::optional<CopyRange> range;  // empty: every row
  std::string how;                 // "all 12 rows", "the first 1000 of 5000 rows in key order", ...
};

// `sourceRows` is the source's count of the table; `key` its primary key's columns (may be empty).
// A key holding NULL (no range would hold those rows) is taken as no key.
TableSample SampleOf(MSConnection& source, const std::string& table, const std::vector<std::string>& key,
                     int64_t sourceRows);

// Creates every table of "MigrateTableStructures.vtd" in the current schema and adds a probe for
// each; returns the names of the tables Oracle created. May throw RunStopped.
std::set<std::string> ProbeCreateTables(Context& ctx, ProbeResult& result);

// For every table of "MigrateTables.vtd" that `created` holds: its sample copied, counted and
// compared, a probe each (tables Oracle did not create are left out: their Create Tables probe
// says why). Throws RunStopped at a stop, after the table under way is committed.
void ProbeCopyRows(Context& ctx, const std::set<std::string>& created, ProbeResult& result);

}  // namespace kestrel
