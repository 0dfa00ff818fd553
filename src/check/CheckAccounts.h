#pragma once
// The Create page foreseen: for every account it is set to make, whether Oracle would take the
// name, whether the account is there already, whether the schema owner's default tablespace
// exists; and the privileges the Oracle account needs for the night (SESSION_PRIVS). Reads only.

#include <string>
#include <vector>

#include "check/CheckResult.h"

namespace kestrel {

class Context;

// The system privileges the night's statements need when run by an account that is not the
// schema owner: creating and granting accounts, and making and filling objects in another schema.
const std::vector<std::string>& PrivilegesForTheNight();

// Reads the source's users (when the Create page makes them) from ctx.mscSQL, and Oracle's
// ALL_USERS, DBA_TABLESPACES and SESSION_PRIVS when ctx.orasORA is connected. What Oracle does not
// answer is said in `note`, never thrown.
std::vector<AccountFinding> ForeseeCreate(Context& ctx, std::string& note);

}  // namespace kestrel
