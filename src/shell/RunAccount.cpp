/*
 * Keeps per-table outcomes and the run-wide time. RunAccount holds one TableAccount per table
 * name, reused when that table is begun again, plus the index of the current table; StartRun,
 * BeginTable, EndTable and EndRun mark progress and call OnTableChange when it is set. seconds_ is
 * the time of earlier runs plus the open run's time so far, refreshed by MarkTime. SyncFrom copies
 * another account, relying on only the current tables changing between calls.
 */
#include "shell/RunAccount.h"

#include <algorithm>

namespace kestrel {

// The first matching case decides: a table whose content differs and that also refused rows reads
// ContentDiffers.
TableAccount::Outcome TableAccount::Result() const {
  // A table done earlier that lost rows since is a mismatch, in the report as on the console.
  if (Mismatch()) return Outcome::Mismatch;
  if (doneEarlier) return Outcome::DoneEarlier;
  if (content == Content::Differs) return Outcome::ContentDiffers;
  if (!tableError.empty() || !verifyError.empty()) return Outcome::Stopped;
  if (rowsRefused > 0) return Outcome::Refused;
  return Outcome::Complete;
}

void TableAccount::Refuse(const std::string& message) {
  // Only the first refusal's message is kept; later refusals only add to the count.
  if (rowsRefused == 0) firstRefusal = message;
  ++rowsRefused;
}

void TableAccount::Unsettle(int64_t rows, const std::string& message) {
  if (rowsUnsettled == 0) unsettledError = message;
  rowsUnsettled += rows;
}

void TableAccount::Settle(std::optional<int64_t> oracleCount) {
  if (rowsUnsettled == 0) return;
  if (oracleCount) {
    // The rows the target should hold apart from the unsettled ones are rowsRead - rowsRefused -
    // rowsUnsettled: with 1000 read, 5 refused and 100 unsettled that is 895, so an Oracle count
    // of 960 means 65 went in and 35 are refused.
    const int64_t wentIn = *oracleCount - (rowsRead - rowsRefused - rowsUnsettled);
    if (wentIn >= 0 && wentIn <= rowsUnsettled) {
      const int64_t lost = rowsUnsettled - wentIn;
      // The failed array's message becomes the first refusal only when no refusal came before it.
      if (lost > 0 && rowsRefused == 0) firstRefusal = unsettledError;
      rowsRefused += lost;
      rowsUnsettled = 0;
      return;
    }
  }
  // With no count, or a count outside 0..rowsUnsettled, the rows stay unsettled and the table
  // error is set once.
  if (tableError.empty())
    tableError = unsettledError + " (" + std::to_string(rowsUnsettled) +
                 " rows of an array that failed as a whole are not accounted for)";
}

const char* OutcomeText(TableAccount::Outcome outcome) {
  switch (outcome) {
    case TableAccount::Outcome::Mismatch:
      return "mismatch";
    case TableAccount::Outcome::ContentDiffers:
      return "content differs";
    case TableAccount::Outcome::Stopped:
      return "stopped";
    case TableAccount::Outcome::Refused:
      return "refused rows";
    case TableAccount::Outcome::Complete:
      return "ok";
    case TableAccount::Outcome::DoneEarlier:
      return "done earlier";
  }
  return "";
}

std::string ContentText(const TableAccount& table) {
  switch (table.content) {
    case TableAccount::Content::Verified:
      return "verified";
    case TableAccount::Content::Differs:
      return table.rowsDiffering == 0 ? "differs (rows not located)"
                                      : "differs (" + std::to_string(table.rowsDiffering) + " rows)";
    case TableAccount::Content::NotVerified:
      break;
  }
  return "not verified";
}

void RunAccount::StartRun() {
  ++runs_;
  current_ = -1;
  // The time of earlier runs is kept, so seconds_ accumulates over every run.
  secondsBefore_ = seconds_;
  runStart_ = Clock();
  runOpen_ = true;
  if (OnTableChange) OnTableChange();
}

void RunAccount::EndRun() {
  if (!runOpen_) return;
  MarkTime();
  runOpen_ = false;
  if (OnTableChange) OnTableChange();
}

void RunAccount::MarkTime() {
  if (runOpen_) seconds_ = secondsBefore_ + std::chrono::duration<double>(Clock() - runStart_).count();
}

TableAccount& RunAccount::BeginTable(const std::string& name) {
  ++began_;
  TableAccount fresh;
  fresh.name = name;
  // A table begun again is replaced in place by a fresh account whose runs is one higher, so the
  // order of tables is kept.
  for (size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i].name != name) continue;
    fresh.runs = tables_[i].runs + 1;
    tables_[i] = std::move(fresh);
    current_ = static_cast<int>(i);
    if (OnTableChange) OnTableChange();
    return tables_[i];
  }
  tables_.push_back(std::move(fresh));
  current_ = static_cast<int>(tables_.size()) - 1;
  if (OnTableChange) OnTableChange();
  return tables_.back();
}

void RunAccount::EndTable() {
  if (current_ < 0) return;
  current_ = -1;
  MarkTime();
  if (OnTableChange) OnTableChange();
}

void RunAccount::SyncFrom(const RunAccount& from) {
  // Between two calls only the table current at either of them changes (a table copied again
  // takes its old place), and tables are added; every other one is final.
  if (runs_ != from.runs_ || tables_.size() > from.tables_.size()) {
    // A new run, or more tables here than there, is copied whole; otherwise only the two current
    // indexes are refreshed and the newer tables appended.
    tables_ = from.tables_;
  } else {
    for (int i : {current_, from.current_})
      if (i >= 0 && static_cast<size_t>(i) < tables_.size())
        tables_[static_cast<size_t>(i)] = from.tables_[static_cast<size_t>(i)];
    tables_.insert(tables_.end(), from.tables_.begin() + static_cast<std::ptrdiff_t>(tables_.size()),
                   from.tables_.end());
  }
  runs_ = from.runs_;
  began_ = from.began_;
  current_ = from.current_;
  secondsBefore_ = from.secondsBefore_;
  seconds_ = from.seconds_;
  runStart_ = from.runStart_;
  runOpen_ = from.runOpen_;
}

std::vector<const TableAccount*> RunAccount::WorstFirst() const {
  std::vector<const TableAccount*> out;
  for (const TableAccount& t : tables_) out.push_back(&t);
  // stable_sort keeps tables of equal outcome in the order they were begun.
  std::stable_sort(out.begin(), out.end(),
                   [](const TableAccount* a, const TableAccount* b) { return a->Result() < b->Result(); });
  return out;
}

AccountTotals RunAccount::Totals() const {
  AccountTotals s;
  s.seconds = seconds_;
  for (const TableAccount& t : tables_) {
    ++s.tables;
    s.rowsRead += t.rowsRead;
    // rowsReadNow leaves out the rows of tables marked doneEarlier.
    if (!t.doneEarlier) s.rowsReadNow += t.rowsRead;
    s.rowsWritten += t.RowsWritten();
    s.rowsRefused += t.rowsRefused;
    s.valuesClamped += t.valuesClamped;
    s.mismatches += t.Mismatch() ? 1 : 0;
    s.contentDiffers += t.content == TableAccount::Content::Differs ? 1 : 0;
    s.contentVerified += t.content == TableAccount::Content::Verified ? 1 : 0;
    s.stopped += t.Result() == TableAccount::Outcome::Stopped ? 1 : 0;
    // Only tables with an Oracle count add to oracleRows and to verified.
    if (t.oracleRows) {
      s.oracleRows += *t.oracleRows;
      ++s.verified;
    }
  }
  return s;
}

}  // namespace kestrel
