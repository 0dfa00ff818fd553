#include "tables/CopyRows.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "db/TextUtil.h"
#include "shell/Context.h"
#include "shell/Progress.h"
#include "shell/RefusedRow.h"
#include "shell/RunStop.h"
#include "tables/ContentVerify.h"
#include "tables/CopyRules.h"
#include "tables/CopyValues.h"
#include "tables/RowKeys.h"
#include "tables/TableResume.h"

namespace kestrel {

namespace {
constexpr const char* kLabel = "Copy Rows";
constexpr const char* kSnapshot = "MigrateTables.vtd";
// Names the rows that Oracle refuses by their primary keys.
constexpr const char* kIndexSnapshot = "MigrateTableIndexes.vtd";

// How one source column reaches its target column.
struct ColumnCopy {
  Field* src;
  Field* dst;
  CopyRule rule;
};

// The pairs of columns of one table, by the source's column order; a column missing on either
// side is left out, and named in the table's account.
std::vector<ColumnCopy> MatchColumns(Context& ctx, const std::string& table, TableAccount& account) {
  std::vector<ColumnCopy> pairs;
  for (int i = 0; i < ctx.orasqQuery.FieldCount(); ++i) {
    const std::string& name = ctx.orasqQuery.Fields(i).FieldName();
    if (!SameTextAscii(name, "ROWID") && ctx.msqQuery.FindField(name) == nullptr)
      account.targetOnlyColumns.push_back(name);
  }
  for (int i = 0; i < ctx.msqQuery.FieldCount(); ++i) {
    const std::string& name = ctx.msqQuery.Fields(i).FieldName();
    Field* src = ctx.msqQuery.FindField(name);
    Field* dst = ctx.orasqQuery.FindField(name);
    if (dst == nullptr) account.sourceOnlyColumns.push_back(name);
    if (src == nullptr || dst == nullptr) continue;
    pairs.push_back({src, dst, CopyRuleFor(table, *src)});
  }
  return pairs;
}

void SetColumn(Context& ctx, const ColumnCopy& c, Variant& scratch, TableAccount& account) {
  ValueChange change;
  const Variant& value = CopiedValue(c.rule, *c.src, ctx.msqQuery, scratch, change);
  if (change == ValueChange::Clamped) ++account.valuesClamped;
  c.dst->SetAsVariant(value);
}

// A row dropped before its post must leave a trace, and be counted, like a failed post; it is
// named by the source's values.
void LogRowError(Context& ctx, const std::string& table, const std::string& column, const std::exception& e,
                 TableAccount& account) {
  ctx.FScriptOK = false;
  std::string text;
  for (const std::string& line : SplitLines(ctx.orasqQuery.SQL())) text += line + "\r\n";
  const std::string message = RowAssignErrorMessage(table, column, e.what());
  const std::string row = RefusedRowLine(account.rowKey, [&ctx](const std::string& name) -> const Variant* {
    const Field* f = ctx.msqQuery.FindField(name);
    return f != nullptr ? &f->AsVariant() : nullptr;
  });
  ctx.FLog.ErrorEntry(text, message, row);
  account.Refuse(message);
}

void ShowRowProgress(Context& ctx, int rows) {
  ctx.sb.PanelCount = std::to_string(rows);
  ctx.sb.pbDet.Position = rows;
  ctx.ui.Repaint(UiPart::StatusBar);
  ctx.ui.PumpMessages();
}

// The source's column names, in its order.
std::vector<std::string> SourceColumns(Context& ctx) {
  std::vector<std::string> names;
  for (int i = 0; i < ctx.msqQuery.FieldCount(); ++i) names.push_back(ctx.msqQuery.Fields(i).FieldName());
  return names;
}

void CopyTable(Context& ctx, const std::string& table, int& rows, TableAccount& account,
               const RowKeys& keys, std::optional<ContentCheck>& content) {
  MSQuery& src = ctx.msqQuery;
  OraQuery& dst = ctx.orasqQuery;
  src.SetSQL(CopySourceQuery(table));
  dst.SetSQL(CopyTargetQuery(table));
  src.Open();
  dst.Open();

  const int count = src.RecordCount();
  const int step = CopyProgressStep(count);
  rows = 0;
  ctx.sb.pbDet.Reset(0, count);

  const std::vector<ColumnCopy> columns = MatchColumns(ctx, table, account);
  account.rowKey = keys.For(table, SourceColumns(ctx));
  if (ctx.config.verifyContent) content.emplace(table, src, dst);
  Variant scratch;
  while (!src.Eof()) {
    if (content) dst.RowTag = content->AddSourceRow(src);
    const std::string* column = nullptr;
    try {
      dst.Insert();
      for (const ColumnCopy& c : columns) {
        column = &c.src->FieldName();
        SetColumn(ctx, c, scratch, account);
      }
      column = nullptr;
      dst.Post();
    } catch (const EAbort&) {
      // A failed post: orasqQueryPostError has logged and counted it already.
      dst.Cancel();
    } catch (const std::exception& e) {
      dst.Cancel();
      LogRowError(ctx, table, column != nullptr ? *column : std::string(), e, account);
      if (content) content->Refused(dst.RowTag);
    }
    ++rows;
    ++account.rowsRead;
    if (rows % step == 0) ShowRowProgress(ctx, rows);
    src.Next();
  }
  // Held against the rows read only when the result ended without an error.
  account.sourceRows = count;
}

// The source is not read; the row counter stays 0 for this table.
void GenerateSysNo(Context& ctx, const std::string& table, int& rows, TableAccount& account,
                   const RowKeys& keys, std::optional<ContentCheck>& content) {
  OraQuery& dst = ctx.orasqQuery;
  account.generated = true;
  account.rowKey = keys.For(table, {"anNo"});
  dst.SetSQL(CopyTargetQuery(table));
  dst.Open();
  rows = 0;
  ctx.sb.pbDet.Reset(0, kSysNoRows);
  if (ctx.config.verifyContent) content.emplace(table, dst, "anNo");
  // A number counts once it is posted: a stop at a progress point leaves the last one unposted.
  for (int k = 1; k <= kSysNoRows; ++k) {
    dst.Append();  // posts the row before it, under its own tag
    account.rowsRead = k - 1;
    if (content) dst.RowTag = content->AddGeneratedRow(k);
    dst.FieldByName("anNo").SetAsInteger(k);
    if (k % kSysNoProgressStep == 0) ShowRowProgress(ctx, k);
    PumpWhenDue(ctx);
  }
  dst.Post();
  account.rowsRead = kSysNoRows;
  dst.Close();
}

// Oracle's count of the committed table against the rows read minus the rows refused; a
// difference (rows lost without an error, by a trigger say) is an error entry.
void VerifyTable(Context& ctx, TableAccount& account) {
  const std::string sql = CopyCountQuery(account.name);
  try {
    OraQuery count(ctx.orasORA);
    count.ReadOnly = true;
    count.SetSQL(sql);
    count.Open();
    account.oracleRows = count.Fields(0).AsInteger();
  } catch (const std::exception& e) {
    account.verifyError = e.what();
    ctx.FScriptOK = false;
    ctx.FLog.ErrorEntry(sql, e.what());
    account.Settle(std::nullopt);
    return;
  }
  // Rows of an array that failed as a whole: Oracle's count tells how many of them went in.
  account.Settle(account.oracleRows);
  if (account.SourceShort()) {
    ctx.FScriptOK = false;
    ctx.FLog.ErrorEntry(CopySourceQuery(account.name),
                        SourceShortMessage(account.name, *account.sourceRows, account.rowsRead));
  }
  if (account.rowsUnsettled == 0 && *account.oracleRows != account.RowsWritten()) {
    ctx.FScriptOK = false;
    ctx.FLog.ErrorEntry(
        sql, CountMismatchMessage(account.name, account.rowsRead, account.rowsRefused, *account.oracleRows));
  }
}

// Blank-only values of the source keep one blank while the step runs (KeepOneBlank): trimmed to
// "" they would reach Oracle as NULL. Other users of msqQuery keep the full trimming.

// Where a table's part ended: normally, by an error of its own, or by a stop of the whole run.
struct TableEnd {
  std::optional<RunStopped> stop;
  std::exception_ptr commitError;
};

// The table handler's bookkeeping for an error: one line in the run log, counted, and the reason
// the table stopped. Rows posted before the error are accounted for first, while the table is
// still the current one. An error that a stop signal caused (the interrupted call reporting
// afterwards) no longer counts: the table stopped by the signal.
void NoteTableError(Context& ctx, TableAccount& account, const std::string& message, TableEnd& end) {
  ctx.orasORA.FlushPending();
  if (ctx.stop.Requested()) {
    end.stop = RunStopped{ctx.stop.Signal()};
    account.tableError = "Stopped by signal " + SignalName(ctx.stop.Signal());
    return;
  }
  ctx.FLog.LogLine(message);
  ctx.FLog.CountFailure();
  if (account.tableError.empty()) account.tableError = message;
}

// A stop met inside the table: the rows posted so far (and those refused in the array sent now)
// belong to this table; the reason is the signal.
void NoteTableStop(Context& ctx, TableAccount& account, const RunStopped& stop, TableEnd& end) {
  end.stop = stop;
  ctx.orasORA.FlushPending();
  account.tableError = "Stopped by signal " + SignalName(stop.signal);
}

// The commit after the table part, also after an error or a stop: what was posted stays. A commit
// that fails stops the table with its reason; the error still leaves the step afterwards.
void CommitTable(Context& ctx, TableAccount& account, TableEnd& end) {
  try {
    ctx.CommitIfInTransaction();
  } catch (const std::exception& e) {
    NoteTableError(ctx, account, e.what(), end);
    if (!end.stop) end.commitError = std::current_exception();
  }
}

// One table: its transaction with the copy under the table handler, the commit, the closing of
// both queries, and the check of Oracle's count, all in the table's account.
void CopyOneTable(Context& ctx, const std::string& table, int& rows, const RowKeys& keys) {
  const auto started = std::chrono::steady_clock::now();
  TableAccount& account = ctx.account.BeginTable(table);
  TableEnd end;
  // Rows refused on posting, also in arrays sent later, leave the content comparison.
  std::optional<ContentCheck> content;
  struct RefusalsTo {
    OraQuery& q;
    RefusalsTo(OraQuery& query, std::optional<ContentCheck>& check) : q(query) {
      q.OnRowRefused = [&check](uint64_t tag) {
        if (check) check->Refused(tag);
      };
    }
    ~RefusalsTo() { q.OnRowRefused = nullptr; }
  } refusals(ctx.orasqQuery, content);
  try {
    ctx.orasORA.StartTransaction();
    ctx.RunScript(CopyDeleteStatement(table));
    if (SameTextAscii(table, "tRX_SysNo")) {
      GenerateSysNo(ctx, table, rows, account, keys, content);
    } else {
      CopyTable(ctx, table, rows, account, keys, content);
    }
  } catch (const RunStopped& stop) {
    NoteTableStop(ctx, account, stop, end);
  } catch (const std::exception& e) {
    NoteTableError(ctx, account, e.what(), end);
  }
  // Rows can only have reached Oracle once the target was open.
  const bool targetOpened = account.rowsRead > 0 || ctx.orasqQuery.Active();
  CommitTable(ctx, account, end);
  // A stopped run shows nothing more: a repaint would only meet the stop again.
  if (!end.stop) {
    ctx.sb.PanelCount = std::to_string(rows);
    ctx.ui.Repaint(UiPart::StatusBar);
    ctx.sb.pbDet.Position = ctx.sb.pbDet.Max;
    ctx.ui.Repaint(UiPart::PbDet);
  }
  ctx.msqQuery.Close();
  ctx.orasqQuery.Close();
  // Rows of an array that failed whole, found missing by the count, have no tag to leave the
  // comparison with: such a table is not compared. Nor is one whose source ended early: its
  // digest holds only the rows read.
  const int64_t refusedTagged = account.rowsRefused;
  if (targetOpened && ctx.orasORA.Connected()) VerifyTable(ctx, account);
  account.Settle(account.oracleRows);  // rows no count could settle stop the table
  if (content && account.rowsRefused == refusedTagged && account.tableError.empty() && account.oracleRows &&
      !account.SourceShort())
    content->Verify(ctx, account);
  account.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ctx.account.EndTable();
  if (!end.stop && !end.commitError) RecordCopy(ctx, account);
  if (end.stop) throw *end.stop;
  if (end.commitError) std::rethrow_exception(end.commitError);
}

}  // namespace

void CopyRowsStep(Context& ctx) {
  ctx.FLog.StepStart(kLabel);
  ShowStepStatus(ctx, ctx.form.cbMigrateTablesCopyRows, PanelVis::Unchanged, PanelVis::Shown,
                 PanelVis::Shown);

  KeepOneBlank keepOneBlank(ctx.msqQuery);
  ctx.account.StartRun();
  // Even when an error leaves the step, later posts (of other steps) are not this step's refusals.
  struct EndTableOnExit {
    RunAccount& account;
    ~EndTableOnExit() { account.EndTable(); }
  } endTable{ctx.account};
  // Rows go to Oracle in arrays during this step only; other steps post one row at a time.
  struct ArrayPostingOn {
    OraQuery& q;
    explicit ArrayPostingOn(OraQuery& query) : q(query) { q.ArrayPosting = true; }
    ~ArrayPostingOn() { q.ArrayPosting = false; }
  } arrays(ctx.orasqQuery);

  VirtualTable& vt = ctx.vtMetaData;
  ctx.OpenSnapshot(kSnapshot, "TableName");
  const RowKeys keys = RowKeys::Read(ctx.ExeDir + kIndexSnapshot);
  ctx.sb.pb.Reset(0, vt.RecordCount());
  LogTablesDoneEarlier(ctx, kLabel, "copy");

  // Reset only once a table's queries are open, so a table that fails earlier shows the count
  // of the table before it.
  int rows = 0;
  while (!vt.Eof()) {
    const std::string table = vt.FieldByName("TableName").AsString();
    ctx.sb.PanelObject = table;
    ctx.ui.Repaint(UiPart::StatusBar);
    PumpWhenDue(ctx);
    if (!CopiedEarlier(ctx, table)) CopyOneTable(ctx, table, rows, keys);
    ++ctx.sb.pb.Position;
    ctx.ui.Repaint(UiPart::Pb);
    vt.Next();
  }
  ctx.CloseSnapshot();

  ctx.sb.pb.Position = ctx.sb.pb.Max;
  ctx.ui.Repaint(UiPart::StatusBar);
  ctx.sb.Visible = false;
  ctx.form.cbMigrateTablesCopyRowsDone.SetChecked(true);
  ctx.FLog.StepFinish(kLabel);
}

}  // namespace kestrel
