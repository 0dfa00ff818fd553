#pragma once

namespace kestrel {

class Context;

// Create Tables: every catalogue table dropped and created from MigrateTableStructures.vtd.
void CreateTablesStep(Context& ctx);

}  // namespace kestrel
