#pragma once
// Process on the Create page: application user, users of the source database, schema owner.

#include <string>

namespace kestrel {

class Context;

void CreateStep(Context& ctx);
// Whether Oracle knows a user of that name (compared upper-cased), asked on orasqQuery.
bool UserExists(Context& ctx, const std::string& name);

}  // namespace kestrel
