#pragma once

namespace kestrel {

class Context;

// Copy Rows: every table of MigrateTables.vtd emptied and filled from SQL Server.
void CopyRowsStep(Context& ctx);

}  // namespace kestrel
