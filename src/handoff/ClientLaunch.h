#pragma once

#include <string>

namespace kestrel {

class Context;

// The single argument handed to the client: "/INI=" + the client settings path, unquoted.
std::string ClientLaunchParameters(const std::string& clientIniPath);

// Client launch (Process on the Finish page): asks the shell to open beFinishTessaronExe with
// "/INI=" + beMigrateTessaronIni, does not wait and does not examine the result, then ticks
// cbFinishTessaronExeDone. The caller checks cbFinishTessaronExe.
void FinishStep(Context& ctx);

}  // namespace kestrel
