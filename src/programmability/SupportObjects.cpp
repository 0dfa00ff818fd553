#include "programmability/SupportObjects.h"

#include <string>

#include "shell/Context.h"
#include "shell/Progress.h"

namespace kestrel {

void SupportObjectsStep(Context& ctx) {
  Form& f = ctx.form;
  StatusBar& sb = ctx.sb;
  ctx.FLog.StepStart("Supporting Objects");
  ShowStepStatus(ctx, f.cbMigrateProgramSupportObjects, PanelVis::Hidden, PanelVis::Shown, PanelVis::Hidden);
  sb.pb.Reset(0, static_cast<int>(kSupportObjectScripts.size()));

  ctx.RunScript(kDropTemporaryTablesBlock);
  for (std::size_t k = 0; k < kSupportObjectScripts.size(); ++k) {
    ctx.RunScriptFile(kSupportObjectScripts[k]);
    sb.pb.Position = static_cast<int>(k) + 1;
    // A script's number shows only once it has run.
    sb.PanelCount = std::to_string(sb.pb.Position);
    ctx.ui.Repaint(UiPart::StatusBar);
    ctx.ui.PumpMessages();
  }

  ctx.CommitIfInTransaction();
  f.cbMigrateProgramSupportObjectsDone.SetChecked(true);
  ctx.FLog.StepFinish("Supporting Objects");
  sb.Visible = false;
}

}  // namespace kestrel
