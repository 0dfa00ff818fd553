#include "programmability/OraObjects.h"

#include <string>

#include "shell/Context.h"
#include "shell/Progress.h"

namespace kestrel {

void OraObjectsStep(Context& ctx) {
  Form& f = ctx.form;
  StatusBar& sb = ctx.sb;
  VirtualTable& vt = ctx.vtMetaData;
  ctx.FLog.StepStart("ORA Objects");
  ShowStepStatus(ctx, f.cbMigrateProgramSQLObjects, PanelVis::Shown, PanelVis::Shown, PanelVis::Hidden);

  ctx.OpenSnapshot(kSqlObjectsSnapshot, "Naziv");

  int counter = 0;
  sb.pb.Reset(0, vt.RecordCount());
  while (!vt.Eof()) {
    sb.PanelObject = vt.FieldByName("Naziv").AsString();
    ctx.ui.Repaint(UiPart::StatusBar);
    ctx.RunScript(vt.FieldByName("ORAExp").AsString());
    ++counter;
    if (counter % 10 == 0) ShowCountProgress(ctx, counter);
    vt.Next();
  }
  ctx.CloseSnapshot();

  ctx.RunScriptFile(kLastSupportObjectScript);
  ctx.CommitIfInTransaction();
  sb.pb.Position = sb.pb.Max;
  ctx.ui.Repaint(UiPart::Pb);
  sb.Visible = false;

  f.cbMigrateProgramSQLObjectsDone.SetChecked(true);
  ctx.FLog.StepFinish("ORA Objects");
}

}  // namespace kestrel
