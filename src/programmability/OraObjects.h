#pragma once

namespace kestrel {

class Context;

// ORA Objects: the stored program objects of MigrateSQLs.vtd.
void OraObjectsStep(Context& ctx);

}  // namespace kestrel
