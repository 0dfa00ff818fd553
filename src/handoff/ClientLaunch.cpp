#include "handoff/ClientLaunch.h"

#include "shell/Context.h"

namespace kestrel {

std::string ClientLaunchParameters(const std::string& clientIniPath) {
  return "/INI=" + clientIniPath;
}

void FinishStep(Context& ctx) {
  Form& f = ctx.form;
  ctx.ui.ShellOpen(f.beFinishTessaronExe.Text(), ClientLaunchParameters(f.beMigrateTessaronIni.Text()));
  f.cbFinishTessaronExeDone.SetChecked(true);
}

}  // namespace kestrel
