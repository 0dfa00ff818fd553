#include "tables/CopyRows.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "shell/Context.h"
#include "shell/Progress.h"
#include "tables/CopyTable.h"
#include "tables/CopyWorkers.h"
#include "tables/RowKeys.h"
#include "tables/TableResume.h"
#include "tables/WindowOutlet.h"

namespace kestrel {

namespace {
constexpr const char* kLabel = "Copy Rows";
constexpr const char* kSnapshot = "MigrateTables.vtd";
// Names the rows that Oracle refuses by their primary keys.
constexpr const char* kIndexSnapshot = "MigrateTableIndexes.vtd";

// One table on the step's own session: its table part with the commit, the closing of both
// queries, and the checks of Oracle's count and content, all in the table's account. A stop, or a
// commit that failed, leaves afterwards.
void CopyOneTable(Context& ctx, CopySession& s, CopyOutlet& out, const std::string& table, int& rows,
                  const RowKeys& keys) {
  const auto started = std::chrono::steady_clock::now();
  TableAccount& account = ctx.account.BeginTable(table);
  std::optional<ContentCheck> content;
  const TableEnd end = CopyTablePart(s, out, table, nullptr, true, rows, account, keys,
                                     ctx.config.verifyContent ? &content : nullptr);
  // A stopped run shows nothing more: a repaint would only meet the stop again.
  if (!end.stop) {
    ctx.sb.PanelCount = std::to_string(rows);
    ctx.ui.Repaint(UiPart::StatusBar);
    ctx.sb.pbDet.Position = ctx.sb.pbDet.Max;
    ctx.ui.Repaint(UiPart::PbDet);
  }
  s.source.Close();
  s.target.Close();
  CheckCopiedTable(s, out, keys, content ? &*content : nullptr, end.targetOpened && s.ora.Connected(), true,
                   account);
  account.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ctx.account.EndTable();
  if (!end.stop && !end.commitError) RecordCopy(ctx, account);
  if (end.stop) throw *end.stop;
  if (end.commitError) std::rethrow_exception(end.commitError);
}

// The copy on one session: every table in the snapshot's order on orasORA and mscSQL.
void CopyOnOwnSession(Context& ctx, const std::vector<std::string>& tables, const RowKeys& keys) {
  CopySession s{ctx.orasORA, ctx.orasScript, ctx.orasqQuery, ctx.mscSQL, ctx.msqQuery, ctx.stop};
  WindowOutlet out(ctx);
  KeepOneBlank keepOneBlank(ctx.msqQuery);
  ArrayPostingOn arrays(ctx.orasqQuery);
  ctx.sb.pb.Reset(0, static_cast<int>(tables.size()));
  // Reset only once a table's queries are open, so a table that fails earlier shows the count
  // of the table before it.
  int rows = 0;
  for (const std::string& table : tables) {
    ctx.sb.PanelObject = table;
    ctx.ui.Repaint(UiPart::StatusBar);
    PumpWhenDue(ctx);
    CopyOneTable(ctx, s, out, table, rows, keys);
    ++ctx.sb.pb.Position;
    ctx.ui.Repaint(UiPart::Pb);
  }
}

}  // namespace

void CopyRowsStep(Context& ctx) {
  ctx.FLog.StepStart(kLabel);
  ShowStepStatus(ctx, ctx.form.cbMigrateTablesCopyRows, PanelVis::Unchanged, PanelVis::Shown,
                 PanelVis::Shown);

  ctx.account.StartRun();
  // Even when an error leaves the step, later posts (of other steps) are not this step's refusals,
  // and the step's time is counted.
  struct EndRunOnExit {
    RunAccount& account;
    ~EndRunOnExit() {
      account.EndTable();
      account.EndRun();
    }
  } endRun{ctx.account};

  VirtualTable& vt = ctx.vtMetaData;
  ctx.OpenSnapshot(kSnapshot, "TableName");
  LogTablesDoneEarlier(ctx, kLabel, "copy");
  std::vector<std::string> tables;
  for (; !vt.Eof(); vt.Next()) tables.push_back(vt.FieldByName("TableName").AsString());
  ctx.CloseSnapshot();
  const RowKeys keys = RowKeys::Read(ctx.ExeDir + kIndexSnapshot);

  // Asked once, on this thread, before any worker starts.
  std::vector<std::string> left;
  for (const std::string& table : tables)
    if (!CopiedEarlier(ctx, table)) left.push_back(table);
  DisableReferencingKeys(ctx, left);
  if (ctx.config.copySessions <= 1 || !CopyOverSessions(ctx, left, keys)) CopyOnOwnSession(ctx, left, keys);
  EnableForeignKeys(ctx, tables);

  ctx.sb.pb.Position = ctx.sb.pb.Max;
  ctx.ui.Repaint(UiPart::StatusBar);
  ctx.sb.Visible = false;
  ctx.form.cbMigrateTablesCopyRowsDone.SetChecked(true);
  ctx.FLog.StepFinish(kLabel);
}

}  // namespace kestrel
