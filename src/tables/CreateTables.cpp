#include "tables/CreateTables.h"

#include <string>
#include <vector>

#include "db/TextUtil.h"
#include "shell/Context.h"
#include "shell/Progress.h"
#include "tables/TableResume.h"
#include "tables/TableScript.h"

namespace kestrel {

namespace {
constexpr const char* kLabel = "Create Tables";
constexpr const char* kSnapshot = "MigrateTableStructures.vtd";
}  // namespace

void CreateTablesStep(Context& ctx) {
  ctx.FLog.StepStart(kLabel);
  ShowStepStatus(ctx, ctx.form.cbMigrateTablesCreateTables, PanelVis::Unchanged, PanelVis::Shown,
                 PanelVis::Hidden);

  VirtualTable& vt = ctx.vtMetaData;
  ctx.OpenSnapshot(kSnapshot, "TableName;ZapSt");

  int columns = 0;
  ctx.sb.pb.Reset(0, vt.RecordCount());
  LogTablesDoneEarlier(ctx, kLabel, "create");

  std::string table;
  std::vector<std::string> clauses;
  // Every table's script is upper-cased, the last one too, so quoted defaults do not depend on
  // where a table stands in the snapshot.
  // A table copied whole before a resume keeps its rows.
  auto runTable = [&] {
    if (ctx.resume.TableCopied(table)) return;
    ctx.RunScript(UpperAscii(TableScript(table, clauses)));
    if (ctx.FScriptOK) ctx.resume.RecordCreated(table);
  };

  while (!vt.Eof()) {
    const std::string name = vt.FieldByName("TableName").AsString();
    if (name != table) {
      if (!table.empty()) {
        runTable();
        ctx.sb.PanelCount = std::to_string(columns);
        ctx.sb.pb.Position = columns;
        ctx.ui.Repaint(UiPart::StatusBar);
      }
      table = name;
      clauses.clear();
      ctx.sb.PanelObject = table;
      ctx.ui.Repaint(UiPart::StatusBar);
    }
    clauses.push_back(ColumnClause(vt.FieldByName("FieldName").AsString(),
                                   vt.FieldByName("ORADataType").AsString(),
                                   vt.FieldByName("ORASize").AsString(), vt.FieldByName("ORADec").AsString(),
                                   vt.FieldByName("ORADefaultValue").AsString()));
    ++columns;
    vt.Next();
  }
  ctx.CloseSnapshot();

  if (!table.empty()) runTable();

  ctx.CommitIfInTransaction();
  ctx.sb.pb.Position = ctx.sb.pb.Max;
  ctx.ui.Repaint(UiPart::Pb);
  ctx.ui.PumpMessages();

  ctx.sb.Visible = false;
  ctx.form.cbMigrateTablesCreateTablesDone.SetChecked(true);
  ctx.FLog.StepFinish(kLabel);
}

}  // namespace kestrel
