#include "shell/RunAccount.h"

#include <algorithm>

namespace kestrel {

TableAccount::Outcome TableAccount::Result() const {
  if (Mismatch()) return Outcome::Mismatch;
  if (content == Content::Differs) return Outcome::ContentDiffers;
  if (!tableError.empty() || !verifyError.empty()) return Outcome::Stopped;
  if (rowsRefused > 0) return Outcome::Refused;
  return Outcome::Complete;
}

void TableAccount::Refuse(const std::string& message) {
  if (rowsRefused == 0) firstRefusal = message;
  ++rowsRefused;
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
  }
  return "";
}

std::string ContentText(const TableAccount& table) {
  switch (table.content) {
    case TableAccount::Content::Verified:
      return "verified";
    case TableAccount::Content::Differs:
      return "differs (" + std::to_string(table.rowsDiffering) + " rows)";
    case TableAccount::Content::NotVerified:
      break;
  }
  return "not verified";
}

void RunAccount::StartRun() {
  ran_ = true;
  tables_.clear();
  current_ = -1;
}

TableAccount& RunAccount::BeginTable(const std::string& name) {
  tables_.push_back(TableAccount{});
  tables_.back().name = name;
  current_ = static_cast<int>(tables_.size()) - 1;
  return tables_.back();
}

std::vector<const TableAccount*> RunAccount::WorstFirst() const {
  std::vector<const TableAccount*> out;
  for (const TableAccount& t : tables_) out.push_back(&t);
  std::stable_sort(out.begin(), out.end(),
                   [](const TableAccount* a, const TableAccount* b) { return a->Result() < b->Result(); });
  return out;
}

AccountTotals RunAccount::Totals() const {
  AccountTotals s;
  for (const TableAccount& t : tables_) {
    ++s.tables;
    s.rowsRead += t.rowsRead;
    s.rowsWritten += t.RowsWritten();
    s.rowsRefused += t.rowsRefused;
    s.valuesClamped += t.valuesClamped;
    s.mismatches += t.Mismatch() ? 1 : 0;
    s.contentDiffers += t.content == TableAccount::Content::Differs ? 1 : 0;
    s.verified += t.content == TableAccount::Content::Verified ? 1 : 0;
    s.stopped += t.Result() == TableAccount::Outcome::Stopped ? 1 : 0;
    s.seconds += t.seconds;
  }
  return s;
}

}  // namespace kestrel
