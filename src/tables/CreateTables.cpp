#include "tables/CreateTables.h"

#include <string>
#include <vector>

#include "base/TextUtil.h"
#include "shell/Context.h"
#include "shell/Progress.h"
#include "tables/DropKeys.h"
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
  // Before any table is dropped: which keys the drops would take with them.
  std::vector<std::string> names;
  for (; !vt.Eof(); vt.Next())
    if (const std::string name = vt.FieldByName("TableName").AsString();
        names.empty() || names.back() != name)
      names.push_back(name);
  vt.First();
  DropKeys keys(ctx, names);

  std::string table;
  std::vector<std::string> clauses;
  std::vector<CreatedColumn> columnsAsCreated;
  // Every table's script is upper-cased, the last one too, so quoted defaults do not depend on
  // where a table stands in the snapshot.
  // A table copied whole before a resume keeps its rows; one that Oracle holds as this step makes
  // it keeps its indexes and keys, Copy Rows empties and fills it again.
  auto runTable = [&] {
    if (ctx.resume.TableCopied(table)) return;
    const bool resumed = ctx.resume.Resumed();
    const TableInOracle found = resumed ? FindTable(ctx, table, columnsAsCreated) : TableInOracle::Absent;
    if (found == TableInOracle::AsCreated) {
      ctx.FLog.LogLine("Table " + table +
                       ": found in Oracle as this step makes it, kept; its rows are copied again");
      ctx.resume.RecordCreated(table);
      return;
    }
    const std::string script = UpperAscii(TableScript(table, clauses));
    if (!keys.MayDrop(table, UpperAscii(TableDropBlock(table)))) return;
    ctx.RunScript(script);
    if (!ctx.FScriptOK) return;
    keys.Dropped(table);
    ctx.resume.RecordCreated(table);
    if (!resumed) return;
    // Its indexes and keys, and the foreign keys of other tables on it, went with the old table:
    // those steps run again, finding in Oracle what is still there.
    for (const char* step : {"Create Indexes", "Create RIs"}) ctx.resume.Redo(step);
    // A table the stopped run never made is simply created, as a run never stopped creates it.
    if (found == TableInOracle::Absent) return;
    ctx.FLog.LogLine(
        "Table " + table +
        ": created again; its indexes and keys, and the foreign keys that reference it, are made "
        "again by Create Indexes and Create RIs");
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
      columnsAsCreated.clear();
      ctx.sb.PanelObject = table;
      ctx.ui.Repaint(UiPart::StatusBar);
    }
    const std::string field = vt.FieldByName("FieldName").AsString();
    const std::string type = vt.FieldByName("ORADataType").AsString();
    const std::string size = vt.FieldByName("ORASize").AsString();
    const std::string dec = vt.FieldByName("ORADec").AsString();
    clauses.push_back(ColumnClause(field, type, size, dec, vt.FieldByName("ORADefaultValue").AsString()));
    columnsAsCreated.push_back(ColumnAsCreated(field, type, size, dec));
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
