#pragma once
// Process on the Create page: application user, users of the source database, schema owner.

#include <string>

namespace kestrel {

class Context;

// Runs the three parts under cbCreateORAUser, cbCreateORAUserAll and cbCreateORADatabase; each
// part's Done box takes FScriptOK, or is cleared when its box is unchecked. A user name that is
// not a plain Oracle identifier, or a typed password with other characters than letters, digits,
// "_", "$" and "#", goes into no statement: an error entry is logged, FScriptOK cleared, and the
// step goes on. Errors of UserExists and of the source query leave the step.
void CreateStep(Context& ctx);
// Whether Oracle knows a user of that name (compared upper-cased), asked on orasqQuery with the
// name bound as a parameter.
bool UserExists(Context& ctx, const std::string& name);

}  // namespace kestrel
