#include "probe/ScriptAnswer.h"

#include <utility>

#include "shell/Context.h"

namespace kestrel {

std::string RunScriptAnswer(Context& ctx, const std::string& text, bool logged) {
  std::string answer;
  auto handler = ctx.orasScript.OnError;
  // The context's own handler still writes the error entry of a logged refusal; this one listens.
  ctx.orasScript.OnError = [&, logged](const DatabaseError& e, const std::string& sql, ErrorAction& action) {
    if (answer.empty()) answer = e.what();
    if (!logged)
      action = ErrorAction::Continue;
    else if (handler)
      handler(e, sql, action);
  };
  struct Restore {
    OraScript& script;
    decltype(handler)& previous;
    ~Restore() { script.OnError = std::move(previous); }
  } restore{ctx.orasScript, handler};
  ctx.RunScript(text);
  return answer;
}

}  // namespace kestrel
