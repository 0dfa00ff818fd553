#include "probe/TableProbe.h"

#include <fmt/format.h>

#include "base/TextUtil.h"
#include "probe/ScriptAnswer.h"
#include "shell/Context.h"
#include "shell/Progress.h"
#include "tables/ContentVerify.h"
#include "tables/CopyRows.h"
#include "tables/CopyRules.h"
#include "tables/CopyValues.h"
#include "tables/RowKeys.h"
#include "tables/TableScript.h"
#include "tables/WindowOutlet.h"

namespace kestrel {

namespace {

constexpr const char* kStructures = "MigrateTableStructures.vtd";
constexpr const char* kTables = "MigrateTables.vtd";
constexpr const char* kIndexes = "MigrateTableIndexes.vtd";

int64_t SourceCount(MSConnection& source, const std::string& sql) {
  auto rs = source.Conn().Prepare(sql)->Query();
  Row row;
  return rs->Next(row) && !row.empty() ? row[0].AsInteger() : 0;
}

std::string Rows(int64_t n) {
  return fmt::format("{} {}", n, n == 1 ? "row" : "rows");
}

// What Oracle did with a table's sample, from the copy's account of it.
std::string Answered(const TableAccount& a) {
  if (!a.tableError.empty()) return a.tableError;
  std::string text = Rows(a.oracleRows.value_or(a.RowsWritten())) + " stored";
  if (a.rowsRefused > 0) text += "; " + Rows(a.rowsRefused) + " refused: " + a.firstRefusal;
  if (a.rowsUnsettled > 0) text += "; " + Rows(a.rowsUnsettled) + " in arrays refused whole: " + a.unsettledError;
  if (a.Mismatch() && a.oracleRows)
    text += fmt::format("; Oracle counts {}, {} were sent", *a.oracleRows, a.RowsWritten());
  if (a.content == TableAccount::Content::Verified) text += "; read back, every value as in SQL Server";
  if (a.content == TableAccount::Content::Differs)
    text += "; read back, " + Rows(a.rowsDiffering) + (a.rowsDiffering == 1 ? " differs" : " differ");
  if (a.content == TableAccount::Content::NotVerified && !a.verifyError.empty())
    text += "; not read back: " + a.verifyError;
  return text;
}

}  // namespace

TableSample SampleOf(MSConnection& source, const std::string& table, const std::vector<std::string>& key,
                     int64_t sourceRows) {
  TableSample sample;
  if (sourceRows <= kSampleRows) {
    sample.how = "all " + Rows(sourceRows);
    return sample;
  }
  if (!key.empty()) {
    try {
      if (SourceCount(source, CopyKeyNullsQuery(table, key)) == 0) {
        auto rs = source.Conn().Prepare(CopyKeyBoundsQuery(table, key, kSampleRows))->Query();
        Row bound;
        if (rs->Next(bound)) {
          std::vector<std::pair<int, size_t>> order;
          CopyRange range;
          range.where = CopyRangeCondition(key, false, true, order);
          for (const auto& entry : order) range.params.push_back(bound.at(entry.second));
          sample.range = std::move(range);
          sample.how = fmt::format("the first {} of {} in key order", kSampleRows, Rows(sourceRows));
          return sample;
        }
      }
    } catch (const std::exception&) {
      // The key's order could not be had: the first rows the source gives serve as well.
    }
  }
  CopyRange first;
  first.firstRows = kSampleRows;
  sample.range = std::move(first);
  sample.how = fmt::format("the first {} of {}", kSampleRows, Rows(sourceRows));
  return sample;
}

std::set<std::string> ProbeCreateTables(Context& ctx, ProbeResult& result) {
  ctx.FLog.StepStart(kCreateTablesArea);
  ShowStepStatus(ctx, ctx.form.cbMigrateTablesCreateTables, PanelVis::Unchanged, PanelVis::Shown,
                 PanelVis::Hidden);
  // The tables and their column clauses first: the snapshot is closed before any statement runs.
  std::vector<std::pair<std::string, std::vector<std::string>>> tables;
  VirtualTable& vt = ctx.vtMetaData;
  ctx.OpenSnapshot(kStructures, "TableName;ZapSt");
  for (; !vt.Eof(); vt.Next()) {
    const std::string name = vt.FieldByName("TableName").AsString();
    if (tables.empty() || tables.back().first != name) tables.push_back({name, {}});
    tables.back().second.push_back(ColumnClause(
        vt.FieldByName("FieldName").AsString(), vt.FieldByName("ORADataType").AsString(),
        vt.FieldByName("ORASize").AsString(), vt.FieldByName("ORADec").AsString(),
        vt.FieldByName("ORADefaultValue").AsString()));
  }
  ctx.CloseSnapshot();

  std::set<std::string> created;
  ctx.sb.pb.Reset(0, static_cast<int>(tables.size()));
  for (const auto& [table, clauses] : tables) {
    ctx.sb.PanelObject = table;
    ctx.ui.Repaint(UiPart::StatusBar);
    // The step's own text, upper-cased as the step runs it.
    const std::string answer = RunScriptAnswer(ctx, UpperAscii(TableScript(table, clauses)));
    Probe p;
    p.area = kCreateTablesArea;
    p.subject = table;
    p.tried = fmt::format("create table {} with its {} {}, as Create Tables makes it", table, clauses.size(),
                          clauses.size() == 1 ? "column" : "columns");
    p.answered = answer.empty() ? "created" : answer;
    p.expects = "the table created";
    p.holds = answer.empty();
    if (p.holds) created.insert(table);
    result.probes.push_back(std::move(p));
    ++ctx.sb.pb.Position;
    ctx.sb.PanelCount = std::to_string(ctx.sb.pb.Position);
    ctx.ui.Repaint(UiPart::StatusBar);
  }
  ctx.CommitIfInTransaction();
  ctx.sb.Visible = false;
  ctx.FLog.StepFinish(kCreateTablesArea);
  return created;
}

void ProbeCopyRows(Context& ctx, const std::set<std::string>& created, ProbeResult& result) {
  ctx.FLog.StepStart(kCopyRowsArea);
  ShowStepStatus(ctx, ctx.form.cbMigrateTablesCopyRows, PanelVis::Unchanged, PanelVis::Shown, PanelVis::Shown);
  std::vector<std::string> tables;
  VirtualTable& vt = ctx.vtMetaData;
  ctx.OpenSnapshot(kTables, "TableName");
  for (; !vt.Eof(); vt.Next()) {
    const std::string name = vt.FieldByName("TableName").AsString();
    if (created.contains(name)) tables.push_back(name);
  }
  ctx.CloseSnapshot();
  const RowKeys keys = RowKeys::Read(ctx.ExeDir + kIndexes);

  AccountedRun run(ctx.account);
  CopySession s{ctx.orasORA, ctx.orasScript, ctx.orasqQuery, ctx.mscSQL, ctx.msqQuery, ctx.stop};
  WindowOutlet out(ctx);
  KeepOneBlank keepOneBlank(ctx.msqQuery);
  ArrayPostingOn arrays(ctx.orasqQuery);
  ctx.sb.pb.Reset(0, static_cast<int>(tables.size()));
  for (const std::string& table : tables) {
    ctx.sb.PanelObject = table;
    ctx.ui.Repaint(UiPart::StatusBar);
    const bool generated = SameTextAscii(table, "tRX_SysNo");
    TableSample sample;
    if (generated) {
      sample.how = fmt::format("the {} numbers Copy Rows generates", kSysNoRows);
    } else {
      try {
        sample = SampleOf(ctx.mscSQL, table, keys.Primary(table), SourceCount(ctx.mscSQL, CopyCountQuery(table)));
      } catch (const std::exception&) {
        // Not counted: the copy itself meets the error and the probe gives it.
        sample.how = "its rows";
      }
    }
    std::vector<std::string> differences;
    int rows = 0;
    OwnTableCopy how;
    how.range = sample.range ? &*sample.range : nullptr;
    how.withDelete = false;
    how.verifyContent = true;
    // A stopped probe ends there: nothing of the table is counted or compared.
    how.checkAfterStop = false;
    how.beforeCheck = [&sample, &differences](ContentCheck& content) {
      if (sample.range) content.ReadSourceAs(*sample.range);
      content.OnDifference = [&differences](const std::string& m) { differences.push_back(m); };
    };
    const OwnTableEnd copied = CopyOwnTable(ctx, s, out, table, rows, keys, how);
    if (copied.end.stop) throw *copied.end.stop;
    const TableAccount& account = *copied.account;

    Probe p;
    p.area = kCopyRowsArea;
    p.subject = table;
    p.tried = generated ? sample.how + ", written in arrays, counted and read back"
                        : sample.how + " read as Copy Rows reads them, written in arrays, counted and read back";
    p.answered = Answered(account);
    p.expects = "every row stored, every value equal to the source's under the copy's canonical form";
    p.holds = account.Whole() && account.content == TableAccount::Content::Verified;
    p.details = std::move(differences);
    p.rows = account.RowsWritten();
    result.probes.push_back(std::move(p));

    ctx.sb.PanelCount = std::to_string(rows);
    ctx.sb.pbDet.Position = ctx.sb.pbDet.Max;
    ++ctx.sb.pb.Position;
    ctx.ui.Repaint(UiPart::StatusBar);
  }
  ctx.sb.Visible = false;
  ctx.FLog.StepFinish(kCopyRowsArea);
}

}  // namespace kestrel
