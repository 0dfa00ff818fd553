/*
 * Builds the run's text summary, its error digest and the CSV, and writes the HTML and CSV report
 * files beside the error-log file. The report names keep the error-log file's stamp and swap its
 * prefix. The table lines come from the RunAccount, read through each table's Result, counts and
 * errors. The step failures come from RunFacts taken from the RunLog.
 */
#include "shell/RunReport.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>

#include "base/FileIO.h"
#include "base/Machine.h"
#include "shell/ReportText.h"

namespace kestrel {

namespace {
constexpr std::string_view kLogPrefix = "MgrKestrelError_";
constexpr std::string_view kLogSuffix = ".log";
constexpr std::string_view kReportPrefix = "MgrKestrelReport_";

std::string Joined(const std::vector<std::string>& names, const char* between = ";") {
  std::string out;
  // The separator goes only between names; an empty list gives "".
  for (const std::string& n : names) out += (out.empty() ? "" : between) + n;
  return out;
}

std::string Seconds(double s) {
  return fmt::format("{:.2f}", s);
}

std::string Rate(double r) {
  return fmt::format("{:.0f}", r);
}
}  // namespace

ReportFiles ReportPathsFor(const std::string& errorLogPath) {
  const size_t slash = LastPathSeparator(errorLogPath);
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(errorLogPath).substr(nameAt);
  // The name must be longer than prefix plus suffix, so "MgrKestrelError_.log", with an empty
  // stamp, is refused.
  if (name.size() <= kLogPrefix.size() + kLogSuffix.size() || !name.starts_with(kLogPrefix) ||
      !name.ends_with(kLogSuffix))
    throw std::invalid_argument("Not an error-log file name: \"" + errorLogPath + "\"");
  const std::string_view stamp =
      name.substr(kLogPrefix.size(), name.size() - kLogPrefix.size() - kLogSuffix.size());
  // The directory part is kept as written, separator included.
  const std::string base = errorLogPath.substr(0, nameAt) + std::string(kReportPrefix) + std::string(stamp);
  return {base + ".html", base + ".csv"};
}

std::string RunReportCsv(const RunAccount& account) {
  std::string out =
      "Table,Outcome,Content,Rows read,Rows written,Rows refused,Rows in Oracle,Values clamped,Seconds,"
      "Rows per second,Generated,First refused row,Table error,Verification error,"
      "Source columns without Oracle column,Oracle columns without source column\r\n";
  for (const TableAccount& t : account.Tables()) {
    // Free text goes through CsvField; the numbers and fixed words are written bare. Rows in
    // Oracle stays empty when there is no count.
    out += CsvField(t.name) + "," + OutcomeText(t.Result()) + "," + CsvField(ContentText(t)) + "," +
           std::to_string(t.rowsRead) + "," + std::to_string(t.RowsWritten()) + "," +
           std::to_string(t.rowsRefused) + "," +
           (t.oracleRows ? std::to_string(*t.oracleRows) : std::string()) + "," +
           std::to_string(t.valuesClamped) + "," + Seconds(t.seconds) + "," + Rate(t.RowsPerSecond()) + "," +
           (t.generated ? "yes" : "no") + "," + CsvField(t.firstRefusal) + "," + CsvField(t.tableError) +
           "," + CsvField(t.verifyError) + "," + CsvField(Joined(t.sourceOnlyColumns)) + "," +
           CsvField(Joined(t.targetOnlyColumns)) + "\r\n";
  }
  return out;
}

std::string StepName(const StepRecord& step) {
  // Failures outside every step were counted on the start banner's record.
  return step.label == kStartBannerLabel ? "Outside the steps" : step.label;
}

std::string RunErrorsText(const RunFacts& facts, const std::string& errorLogPath) {
  std::string out = fmt::format("Errors: {}\n", facts.failures);
  for (const StepRecord& s : facts.steps)
    if (s.failures > 0) out += fmt::format("  {}: {}, the first: {}\n", StepName(s), s.failures, s.firstFailure);
  if (!errorLogPath.empty()) out += "Error log: " + errorLogPath + "\n";
  return out;
}

std::string RunSummaryText(const RunFacts& facts, const RunAccount& account, const std::string& errorLogPath,
                           const std::string& reportPath) {
  std::string out;
  // Without any StartRun there are no totals or tables to report.
  if (!account.Ran()) {
    out += "Copy Rows did not run.\n";
  } else {
    const AccountTotals s = account.Totals();
    out += fmt::format(
        "Copy Rows: {} tables, {} rows read, {} written, {} refused, {} values clamped, {} s, {} rows/s, "
        "{} tables verified\n",
        s.tables, s.rowsRead, s.rowsWritten, s.rowsRefused, s.valuesClamped, Seconds(s.seconds),
        Rate(s.RowsPerSecond()), s.contentVerified);
    // Complete and done-earlier tables add no line.
    for (const TableAccount* t : account.WorstFirst()) {
      switch (t->Result()) {
        case TableAccount::Outcome::Mismatch:
          // SourceShort is tested first because it can make a mismatch with no Oracle count;
          // otherwise Mismatch() holds only with oracleRows set, so it can be dereferenced.
          if (t->SourceShort())
            out += fmt::format("Mismatch: {}: {} rows in SQL Server, {} read\n", t->name, *t->sourceRows,
                               t->rowsRead);
          else
            out += fmt::format("Mismatch: {}: {} rows read, {} refused, {} in Oracle\n", t->name, t->rowsRead,
                               t->rowsRefused, *t->oracleRows);
          break;
        case TableAccount::Outcome::ContentDiffers:
          out += fmt::format("Content differs: {}: {} rows\n", t->name, t->rowsDiffering);
          break;
        case TableAccount::Outcome::Stopped:
          out += fmt::format("Stopped: {}: {} rows read: {}\n", t->name, t->rowsRead,
                             t->tableError.empty() ? t->verifyError : t->tableError);
          break;
        case TableAccount::Outcome::Refused:
          out += fmt::format("Refused rows: {}: {} of {}: {}\n", t->name, t->rowsRefused, t->rowsRead,
                             t->firstRefusal);
          break;
        case TableAccount::Outcome::Complete:
        case TableAccount::Outcome::DoneEarlier:
          break;
      }
    }
    // Dropped source columns are listed for every table, whatever its outcome.
    for (const TableAccount& t : account.Tables())
      if (!t.sourceOnlyColumns.empty())
        out += fmt::format("Source columns without Oracle column: {}: {}\n", t.name, Joined(t.sourceOnlyColumns, ", "));
  }
  out += RunErrorsText(facts, errorLogPath);
  if (!reportPath.empty()) out += "Report: " + reportPath + "\n";
  return out;
}

RunFacts FactsOf(const RunLog& log) {
  // A copy taken at this moment; later log activity does not reach it.
  return {log.Steps(), log.Failures(), log.Errors()};
}

// The banner record goes into these facts only, not into the log, finished with zero seconds.
void AddFinishBanner(RunFacts& facts, const std::tm& now) {
  StepRecord banner;
  banner.label = kFinishBannerLabel;
  banner.start = banner.finish = now;
  banner.finished = true;
  banner.started = std::chrono::steady_clock::now();
  facts.steps.push_back(std::move(banner));
}

ReportFiles WriteRunReport(const RunFacts& log, const RunAccount& account, const std::string& errorLogPath,
                           int exitStatus, const std::string& stoppedBy) {
  // The paths are derived first, so a name that is not an error-log file throws before any file is
  // written.
  const ReportFiles files = ReportPathsFor(errorLogPath);
  RunOutcome outcome;
  outcome.exitStatus = exitStatus;
  outcome.stoppedBy = stoppedBy;
  outcome.errorLogName = FileNameOf(errorLogPath);
  // Owner-only like the error-log file: messages may quote the data that was refused.
  WriteFileAtomically(files.html, RunReportHtml(log, account, outcome), 0600);
  WriteFileAtomically(files.csv, RunReportCsv(account), 0600);
  return files;
}

}  // namespace kestrel
