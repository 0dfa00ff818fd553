#include "tables/CreateRIs.h"

#include "base/TextUtil.h"
#include "shell/Context.h"
#include "shell/Progress.h"
#include "tables/ForeignKeyStatements.h"

namespace kestrel {

namespace {
constexpr const char* kLabel = "Create RIs";
constexpr const char* kSnapshot = "MigrateTableRIs.vtd";
constexpr const char* kSupportScript = "MigrateSupportObjects0Emu.sql";
constexpr std::size_t kColumnListCut = 1000;
constexpr std::size_t kConstraintListCut = 4000;

// The record number the progress follows: past the last row it is the last row's.
int ProgressRecNo(VirtualTable& vt) {
  return vt.Eof() ? vt.RecordCount() : vt.RecNo();
}

void ShowProgressEveryFifth(Context& ctx, int recNo) {
  if (recNo % 5 != 0) return;
  ctx.sb.pb.Position = recNo;
  ctx.ui.Repaint(UiPart::Pb);
  ctx.ui.PumpMessages();
}

void ConstraintPass(Context& ctx) {
  VirtualTable& vt = ctx.vtMetaData;
  while (!vt.Eof()) {
    const std::string table = vt.FieldByName("TableName").AsString();
    const std::string parent = vt.FieldByName("RefTable").AsString();
    const int id = static_cast<int>(vt.FieldByName("RefID").AsInteger());
    const std::string name = ConstraintName(table, id);
    ctx.sb.PanelObject = table;
    ctx.sb.PanelCount = name;
    ctx.ui.Repaint(UiPart::StatusBar);

    std::string columns;
    std::string parentColumns;
    bool cascadeUpdate = false;
    bool cascadeDelete = false;
    // The group's last row decides the flags.
    while (!vt.Eof() && vt.FieldByName("TableName").AsString() == table &&
           vt.FieldByName("RefID").AsInteger() == id) {
      columns += "," + vt.FieldByName("FieldName").AsString();
      parentColumns += "," + vt.FieldByName("RefField").AsString();
      cascadeUpdate = vt.FieldByName("RefCascadeUpdate").AsString() == "T";
      cascadeDelete = vt.FieldByName("RefCascadeDelete").AsString() == "T";
      vt.Next();
    }
    columns = columns.substr(1, kColumnListCut);
    parentColumns = parentColumns.substr(1, kColumnListCut);

    // Recorded before the statement runs, so the cascade pass names it whatever Oracle answers.
    if (cascadeUpdate) {
      ctx.vtRI.Append();
      ctx.vtRI.FieldByName("acPK").SetAsString(parent);
      ctx.vtRI.FieldByName("acConstraint").SetAsString(name);
      ctx.vtRI.Post();
    }
    ctx.RunScript(
        UpperAscii(ForeignKeyStatement(table, name, columns, parent, parentColumns, cascadeDelete)) + ";");
    ShowProgressEveryFifth(ctx, ProgressRecNo(vt));
  }
}

void CascadePass(Context& ctx) {
  VirtualTable& ri = ctx.vtRI;
  ri.First();
  while (!ri.Eof()) {
    const std::string referenced = ri.FieldByName("acPK").AsString();
    std::vector<std::string> names;
    while (!ri.Eof() && ri.FieldByName("acPK").AsString() == referenced) {
      names.push_back(ri.FieldByName("acConstraint").AsString());
      ri.Next();
    }
    ctx.sb.PanelCount = referenced;
    ctx.ui.Repaint(UiPart::StatusBar);
    // Not upper-cased: the package receives the names in the catalogue's letter case.
    for (const std::string& list : ConstraintLists(names, kConstraintListCut))
      ctx.RunScript(CascadeCall(referenced, list));
    ShowProgressEveryFifth(ctx, ProgressRecNo(ri));
  }
}

}  // namespace

void CreateRIsStep(Context& ctx) {
  ctx.FLog.StepStart(kLabel);
  ShowStepStatus(ctx, ctx.form.cbMigrateTablesCreateRIs, PanelVis::Unchanged, PanelVis::Shown,
                 PanelVis::Hidden);

  ctx.RunScriptFile(kSupportScript);

  // Emptied on every run, so a second run in the same program run names each constraint once.
  ctx.vtRI.Open();
  ctx.vtRI.EmptyTable();
  ctx.vtRI.SetIndexFieldNames("acPK;acConstraint");

  VirtualTable& vt = ctx.vtMetaData;
  ctx.OpenSnapshot(kSnapshot, "TableName;RefID;RefNo");
  ctx.sb.pb.Reset(0, vt.RecordCount());

  ConstraintPass(ctx);

  ctx.CloseSnapshot();
  ctx.CommitIfInTransaction();

  ctx.sb.pb.Reset(0, ctx.vtRI.RecordCount());
  ctx.sb.PanelObject = "Cascade";
  CascadePass(ctx);

  ctx.vtRI.Close();
  ctx.CommitIfInTransaction();
  ctx.sb.pb.Position = ctx.sb.pb.Max;
  ctx.ui.Repaint(UiPart::Pb);
  ctx.sb.Visible = false;
  ctx.form.cbMigrateTablesCreateRIsDone.SetChecked(true);
  ctx.FLog.StepFinish(kLabel);
}

}  // namespace kestrel
