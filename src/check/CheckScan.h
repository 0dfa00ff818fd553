#pragma once
// The check's reading of the source: every table Copy Rows would copy, read with its query and
// its value handling, each value judged against the Oracle column Create Tables would create,
// and the keys and foreign keys of the index and RI snapshots built over the rows that would
// arrive, as Create Indexes and Create RIs would build them.

#include <cstddef>
#include <string>

#include "check/CheckResult.h"
#include "check/OracleValues.h"

namespace kestrel {

class Context;

struct CheckOptions {
  DatabaseCharset charset;  // the database's, or AL32UTF8 when Oracle is not reached
  std::string schema;       // the schema owner, for Oracle's error texts
  NameLimit names;          // from the database's COMPATIBLE (NameLimitFor)
  // Bytes of key records each key or foreign key holds in memory before it spills to a
  // temporary file.
  size_t keyMemoryLimit = size_t{32} << 20;
};

// Reads MigrateTables.vtd, MigrateTableStructures.vtd, MigrateTableIndexes.vtd and
// MigrateTableRIs.vtd from ExeDir (a missing one throws, naming it) and every table of the first
// from ctx.mscSQL, which must be open. Writes nothing anywhere but temporary files. Shows progress
// on ctx.sb as Copy Rows does, under the step label "Check". A stop request ends it with
// RunStopped at the next row.
CheckResult ScanSource(Context& ctx, const CheckOptions& options);

}  // namespace kestrel
