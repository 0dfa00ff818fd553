#pragma once
// The edges of each column type the catalogue uses: one probe per distinct type, size and scale of
// the structure snapshot (not per column). Its values, at the ends of what such a column holds, are
// written as Copy Rows writes them into a probe table per type group (made by Create Tables' own
// statement in the scratch schema), read back, and held against what was sent under the content
// verification's canonical form:
//
//   CHAR(n), VARCHAR2(n)  n characters, with 2-, 3- and 4-byte letters as far as the type's byte
//                         limit lets them (2,000 and 4,000 bytes); a text of only blanks
//   NUMBER(p,s)           the largest and the smallest it holds, the least above and below zero
//   FLOAT                 1e125 and 1e-129, either sign
//   DATE, TIMESTAMP       0001-01-01, 9999-12-31 23:59:59, 2024-02-29 23:59:59.997
//   CLOB                  10 MB of text with 2-, 3- and 4-byte letters (clobBytes)
//   BLOB                  1 MB holding every byte value
//   RAW(n)                n bytes
//   every column          NULL
//
// Each probe says what Oracle stored and whether the canonical forms agree; a value that differs,
// is refused or is missing is named by the type and the value. A type whose sizes are no whole
// numbers is left out (Create Tables' probe of its table names the failure).

#include <cstddef>

#include "probe/ProbeResult.h"

namespace kestrel {

class Context;

inline constexpr const char* kEdgesArea = "Column edges";

// The probe tables, one per type group.
inline constexpr const char* kEdgeTablePrefix = "KESTREL_EDGE_";

// The size of the CLOB the probe writes.
inline constexpr size_t kEdgeClobBytes = size_t{10} << 20;

// The probes of every type of "MigrateTableStructures.vtd", in the current schema. `clobBytes`: the
// CLOB's size (a test may ask for less, to stay cheap). May throw RunStopped.
void ProbeColumnEdges(Context& ctx, ProbeResult& result, size_t clobBytes = kEdgeClobBytes);

}  // namespace kestrel
