#pragma once
// The catalogue export: six snapshot files and seven upgrade-step scripts beside the executable.

#include <string>

namespace kestrel {

class Context;
class MSQuery;

// The snapshot export (a click on the maker label, or "/VTD" at the first paint).
void lMirotekClick(Context& ctx);
// Writes ExeDir + componentName from its fourth character on + ".vtd" from the query.
void SaveQuerySnapshot(Context& ctx, MSQuery& query, const std::string& componentName);
// Writes ExeDir + name + ".sql" from T55SifUpgradeSteps; logs and shows its own errors.
void SaveUpgradeScript(Context& ctx, const std::string& name, unsigned buildNo, unsigned no);

}  // namespace kestrel
