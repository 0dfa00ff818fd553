#pragma once
// Will it fit: what the check reads (only reads) of Oracle, and the size the data will take there.

#include "check/CheckResult.h"

namespace kestrel {

class Context;

// With ctx.orasORA open: the database character sets and the free space of the tablespace the
// schema owner's tables go to (its default tablespace when the owner exists, else the one the
// Create step would give it), from the Create step's own space query. Closed: the facts stay
// unknown and `note` says so. A fact that cannot be read is noted, not thrown.
SpaceFacts ReadOracleFacts(Context& ctx);

// The bytes the tables take in Oracle, from the estimates of the scan: row data with the block
// overhead and the 10 percent Oracle leaves free in each block, plus LOB data.
int64_t EstimatedBytes(const CheckResult& result);

}  // namespace kestrel
