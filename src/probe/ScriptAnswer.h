#pragma once
// A script run as the steps run it (orasScript, its error entries in the run log), whose refusals
// the probe also keeps, to say what Oracle answered.

#include <string>

namespace kestrel {

class Context;

// Runs `text` through ctx.RunScript and returns Oracle's first refusal ("ORA-...: ..."), or ""
// when every statement ran. A refusal the probe provokes on purpose (not `logged`) goes into no
// error entry. Throws what RunScript throws (a stop among them).
std::string RunScriptAnswer(Context& ctx, const std::string& text, bool logged = true);

}  // namespace kestrel
