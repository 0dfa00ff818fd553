#pragma once

namespace kestrel {

class Context;

inline constexpr const char* kSqlObjectsSnapshot = "MigrateSQLs.vtd";
inline constexpr const char* kLastSupportObjectScript = "MigrateSupportObjects6Tmp.sql";

// ORA Objects: runs every ORAExp of MigrateSQLs.vtd unchanged, in Naziv order, then
// MigrateSupportObjects6Tmp.sql, then commits. A rejected statement (a unit created with
// compilation errors included) becomes an error entry and the step goes on. A missing snapshot
// or script file throws; the Done box and the status bar then stay as they are.
void OraObjectsStep(Context& ctx);

}  // namespace kestrel
