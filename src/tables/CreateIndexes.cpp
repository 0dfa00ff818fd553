#include "tables/CreateIndexes.h"

#include "base/TextUtil.h"
#include "shell/Context.h"
#include "shell/Progress.h"

namespace kestrel {

namespace {
constexpr const char* kLabel = "Create Indexes";
constexpr const char* kSnapshot = "MigrateTableIndexes.vtd";
}  // namespace

void FillKeyNulls(Context& ctx, const std::string& table, const std::string& fields) {
  ctx.orasScript.Clear();
  for (const std::string& line : FillKeyNullsLines(table, fields)) ctx.orasScript.AddLine(line);
  ctx.orasScript.Execute();
}

void CreateIndexesStep(Context& ctx) {
  ctx.FLog.StepStart(kLabel);
  ShowStepStatus(ctx, ctx.form.cbMigrateTablesCreateIndexes, PanelVis::Unchanged, PanelVis::Shown,
                 PanelVis::Hidden);

  VirtualTable& vt = ctx.vtMetaData;
  ctx.OpenSnapshot(kSnapshot, "TableName;ZapSt");

  int counter = 0;
  ctx.sb.pb.Reset(0, vt.RecordCount());
  while (!vt.Eof()) {
    const std::string table = vt.FieldByName("TableName").AsString();
    const std::string name = vt.FieldByName("IndexName").AsString();
    const std::string fields = vt.FieldByName("FieldsName").AsString();
    ctx.sb.PanelObject = table;
    ctx.sb.PanelCount = name;
    ctx.ui.Repaint(UiPart::StatusBar);

    std::string statement;
    if (vt.FieldByName("ixPrimary").AsString() == "T") {
      FillKeyNulls(ctx, table, fields);
      statement = PrimaryKeyStatement(table, name, fields);
    } else {
      statement = IndexStatement(table, name, fields, vt.FieldByName("ixUnique").AsString() == "T");
    }
    ctx.RunScript(UpperAscii(statement) + ";");

    ++counter;
    if (counter % 5 == 0) {
      ctx.sb.pb.Position = counter;
      ctx.ui.Repaint(UiPart::Pb);
      ctx.ui.PumpMessages();
    }
    vt.Next();
  }
  ctx.CloseSnapshot();

  ctx.CommitIfInTransaction();
  ctx.sb.pb.Position = ctx.sb.pb.Max;
  ctx.ui.Repaint(UiPart::Pb);
  ctx.sb.Visible = false;
  ctx.form.cbMigrateTablesCreateIndexesDone.SetChecked(true);
  ctx.FLog.StepFinish(kLabel);
}

}  // namespace kestrel
