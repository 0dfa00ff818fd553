#pragma once
// Process on the Connect page, and the Oracle session's after-connect statements.

namespace kestrel {

class Context;

// Closes and (re)opens mscSQL and orasORA under their check boxes, with the derived passwords
// and one retry on a wrong login. An error other than the wrong login (and any error of the
// retry) leaves the step unchanged; after a SQL Server error the Oracle half does not run.
void ConnectStep(Context& ctx);
// The two halves of the step, each opening its connection whatever its check box says; a failed
// log-on is logged as the step logs it and leaves the connection closed.
void ConnectSqlServer(Context& ctx);
void ConnectOracle(Context& ctx);
// After every successful Oracle connect: the five session statements, one script run each, then
// the connection's notices (Connection::Notices) as run-log lines.
void orasORAAfterConnect(Context& ctx);
// Binds orasORA's AfterConnect to orasORAAfterConnect; the window calls it once, after building
// its Context.
void BindConnectEvents(Context& ctx);

}  // namespace kestrel
