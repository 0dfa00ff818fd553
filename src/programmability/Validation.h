#pragma once

#include <string>

namespace kestrel {

class Context;

// The three blocks of the step; `schema` is already upper-cased.
std::string GatherSchemaStatsBlock(const std::string& schema);
std::string CompileSchemaBlock(const std::string& schema);
inline constexpr const char* kFillDashTablesBlock = "begin pZE_FillDashTables; end;";

// Validation: statistics, three recompilations of the invalid objects, dashboard fill, for the
// schema named in eORADatabaseName (upper-cased). Rejected statements become error entries and the
// Done box is ticked all the same. The hourglass shows while it runs and is restored however the
// step ends. Writes no Start/Finish lines, commits nothing.
void ValidationStep(Context& ctx);

}  // namespace kestrel
