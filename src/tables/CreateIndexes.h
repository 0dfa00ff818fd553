#pragma once

#include <string>

#include "tables/KeyStatements.h"

namespace kestrel {

class Context;

// Create Indexes: primary keys (with their NULL fill-up) and indexes.
void CreateIndexesStep(Context& ctx);

// Runs the fill-up block of FillKeyNullsLines(table, fields) at once through orasScript, as one
// anonymous block and not upper-cased. A failing block is logged by the script executor.
void FillKeyNulls(Context& ctx, const std::string& table, const std::string& fields);

}  // namespace kestrel
