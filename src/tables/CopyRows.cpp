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

// One table on the step's own session, its end shown on the status bar; the table is recorded as
// copied when it is whole. A stop, or a commit that failed, leaves afterwards.
void CopyOneTable(Context& ctx, CopySession& s, CopyOutlet& out, const std::string& table, int& rows,
                  const RowKeys& keys) {
  OwnTableCopy how;
  how.verifyContent = ctx.config.verifyContent;
  how.afterPart = [&ctx, &rows] {
    ctx.sb.PanelCount = std::to_string(rows);
    ctx.ui.Repaint(UiPart::StatusBar);
    ctx.sb.pbDet.Position = ctx.sb.pbDet.Max;
    ctx.ui.Repaint(UiPart::PbDet);
  };
  const OwnTableEnd copied = CopyOwnTable(ctx, s, out, table, rows, keys, how);
  const TableEnd& end = copied.end;
  if (!end.stop && !end.commitError) RecordCopy(ctx, *copied.account);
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

AccountedRun::AccountedRun(RunAccount& account) : account_(account) {
  account_.StartRun();
}

AccountedRun::~AccountedRun() {
  account_.EndTable();
  account_.EndRun();
}

OwnTableEnd CopyOwnTable(Context& ctx, CopySession& s, CopyOutlet& out, const std::string& table, int& rows,
                         const RowKeys& keys, const OwnTableCopy& how) {
  const auto started = std::chrono::steady_clock::now();
  OwnTableEnd copied;
  TableAccount& account = ctx.account.BeginTable(table);
  copied.account = &account;
  std::optional<ContentCheck> content;
  copied.end = CopyTablePart(s, out, table, how.range, how.withDelete, rows, account, keys,
                             how.verifyContent ? &content : nullptr);
  const TableEnd& end = copied.end;
  // A stopped run shows nothing more: a repaint would only meet the stop again.
  if (!end.stop && how.afterPart) how.afterPart();
  s.source.Close();
  s.target.Close();
  if (content && how.beforeCheck) how.beforeCheck(*content);
  if (!end.stop || how.checkAfterStop)
    CheckCopiedTable(s, out, keys, content ? &*content : nullptr, end.targetOpened && s.ora.Connected(), true,
                     account);
  account.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ctx.account.EndTable();
  return copied;
}

void CopyRowsStep(Context& ctx) {
  ctx.FLog.StepStart(kLabel);
  ShowStepStatus(ctx, ctx.form.cbMigrateTablesCopyRows, PanelVis::Unchanged, PanelVis::Shown,
                 PanelVis::Shown);

  // Even when an error leaves the step, later posts (of other steps) are not this step's refusals,
  // and the step's time is counted.
  AccountedRun run(ctx.account);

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
