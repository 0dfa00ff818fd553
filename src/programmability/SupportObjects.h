#pragma once

#include <array>

namespace kestrel {

class Context;

// Drops every temporary table of the session's current schema; one anonymous block.
inline constexpr const char* kDropTemporaryTablesBlock =
    "DECLARE l_sql VARCHAR2 (2000); BEGIN FOR x_rec IN (SELECT table_name, owner FROM all_tables WHERE "
    "owner = sys_context('USERENV','CURRENT_SCHEMA') AND TEMPORARY = 'Y') LOOP l_sql := 'drop table ' || "
    "x_rec.owner || '.' || x_rec.table_name; EXECUTE IMMEDIATE l_sql; END LOOP; END;";

// The supporting-object scripts of this step, in the order they run (files in ExeDir).
inline constexpr std::array<const char*, 5> kSupportObjectScripts = {
    "MigrateSupportObjects1Typ.sql", "MigrateSupportObjects2Seq.sql", "MigrateSupportObjects3Emu.sql",
    "MigrateSupportObjects4Tmp.sql", "MigrateSupportObjects5Trg.sql"};

// Supporting Objects: temporary tables dropped, five supporting-object scripts run, commit.
// Failed statements become error entries; a missing script file throws (nothing after it runs,
// the Done box and the status bar stay as they are).
void SupportObjectsStep(Context& ctx);

}  // namespace kestrel
