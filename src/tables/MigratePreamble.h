#pragma once

namespace kestrel {

class Context;

// Migrate page preamble: the Oracle session's current schema := eORADatabaseName.
void MigratePreamble(Context& ctx);

}  // namespace kestrel
