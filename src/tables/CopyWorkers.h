#pragma once
// Copy Rows over several sessions at once.

#include <string>
#include <vector>

namespace kestrel {

class Context;
class RowKeys;

// Copies `tables` (the table snapshot's order, less those a resumed run copied earlier; refused
// rows named by `keys`) over ctx.config.copySessions workers, each with its own SQL Server
// connection and Oracle session, opened with the values of the window's own (the Oracle session
// runs the session statements and takes the Create page's schema owner as its current schema).
// Tables go out largest first by the source's record count; a large table with a primary key goes
// out in key ranges (CopyPlan.h): its delete runs once before its parts, its count check and
// account once after them. Every table is otherwise copied, committed, checked and accounted as on
// one session; each run-log entry is written whole, in any order between tables. The window's
// thread shows the overall progress (rows copied of all rows, the tables under way), pumps
// messages until every worker has ended, records each table copied whole in the progress file and
// gives the console each table's line through Context::OnTableCopied. No worker pumps.
//
// A worker whose session fails stops with that error for its table (the table is stopped) and the
// others take the tables left. A stop signal stops every worker at its next row: the tables under
// way are committed as far as they went and accounted as stopped, then RunStopped leaves.
// Returns false, having copied nothing, when there is nothing to share out (no table, or the
// window's own connections are closed) or no worker could be opened (each failure is logged):
// the caller then copies on the step's own session.
bool CopyOverSessions(Context& ctx, const std::vector<std::string>& tables, const RowKeys& keys);

}  // namespace kestrel
