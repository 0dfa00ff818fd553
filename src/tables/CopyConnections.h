#pragma once
// A copy session's own connections, opened as the window's are: the same servers, accounts and
// log-on mode. Copy Rows' workers and the probe's measurements open theirs here.

#include <string>

namespace kestrel {

class Context;
class MSConnection;
class OraScript;
class OraSession;

// SQL Server as ctx.mscSQL is connected. Throws what the log-on throws.
void OpenLikeWindow(Context& ctx, MSConnection& sql);

// Oracle as ctx.orasORA is connected; the night's session statements run on `script` after the
// log-on, then `schema` becomes the current schema. Throws what the log-on or a statement throws.
void OpenLikeWindow(Context& ctx, OraSession& ora, OraScript& script, const std::string& schema);

}  // namespace kestrel
