#include "probe/ScriptAnswer.h"

#include <utility>

#include "shell/Context.h"

namespace kestrel {

std::string RunScriptAnswer(Context& ctx, const std::string& text) {
  std::string answer;
  auto logged = ctx.orasScript.OnError;
  // The context's own handler still writes the error entry; this one only listens.
  ctx.orasScript.OnError = [&](const DatabaseError& e, const std::string& sql, ErrorAction& action) {
    if (answer.empty()) answer = e.what();
    if (logged) logged(e, sql, action);
  };
  struct Restore {
    OraScript& script;
    decltype(logged)& handler;
    ~Restore() { script.OnError = std::move(handler); }
  } restore{ctx.orasScript, logged};
  ctx.RunScript(text);
  return answer;
}

}  // namespace kestrel
