#pragma once
// The migration report written beside the error-log file: one self-contained HTML page for a
// person (on a desk, a phone or paper) and one CSV file for spreadsheets and scripts, both made
// from the run log's steps and Copy Rows' account.

#include <string>
#include <vector>

#include "shell/RunAccount.h"
#include "shell/RunLog.h"

namespace kestrel {

struct ReportFiles {
  std::string html;
  std::string csv;
};

// What the report says about the run as a whole.
struct RunOutcome {
  int exitStatus = 0;
  std::string errorLogName;  // the error-log file's name, without its folder
  // What stopped the run ("signal SIGTERM", "an error: <message>"); "" for a run that finished.
  std::string stoppedBy;
};

// The run log's part in the report: the steps with their times and the failures logged. A copy
// can be taken while a run goes on, and the report written from it on another thread.
struct RunFacts {
  std::vector<StepRecord> steps;
  int failures = 0;
  std::vector<std::string> errors;  // RunLog::Errors: what stopped a handler's work
};
RunFacts FactsOf(const RunLog& log);
// Adds the finish banner's record at `now` to facts taken before the run log had it (a run
// finished from another thread), so the report has its finish and duration.
void AddFinishBanner(RunFacts& facts, const std::tm& now);

// The report's paths for an error-log file ".../MgrKestrelError_<stamp>.log":
// ".../MgrKestrelReport_<stamp>.html" and ".csv". Throws std::invalid_argument when the path has
// not that form.
ReportFiles ReportPathsFor(const std::string& errorLogPath);

// The HTML page: outcome and exit status, the steps with their times, every table (worst first)
// with totals, and a bar chart of the twenty slowest tables. Inline styles only: no script, no
// external reference. Every inserted text is escaped.
std::string RunReportHtml(const RunFacts& facts, const RunAccount& account, const RunOutcome& outcome);
inline std::string RunReportHtml(const RunLog& log, const RunAccount& account, const RunOutcome& outcome) {
  return RunReportHtml(FactsOf(log), account, outcome);
}

// The CSV file (RFC 4180, CR LF line ends): a header line, then one line per table in the order
// the step copied them, with the HTML table's figures and the unmatched column names.
std::string RunReportCsv(const RunAccount& account);

// The lines an unattended run prints at its end: Copy Rows' totals, every table that is not
// complete (mismatch, stopped, refused rows), the source columns no Oracle column took, then
// RunErrorsText, then where the report is.
std::string RunSummaryText(const RunFacts& facts, const RunAccount& account, const std::string& errorLogPath,
                           const std::string& reportPath);
// The run's failures (the error-log file's entries), every step that had any with its count and
// first message, and the error-log file's path:
//   Errors: 4
//     Supporting Objects: 3, the first: ORA-00942: table or view does not exist
//     Copy Rows: 1, the first: ...
//   Error log: /srv/kestrel/MgrKestrelError_20261214031500.log
std::string RunErrorsText(const RunFacts& facts, const std::string& errorLogPath);
// A step's name as the report and the console show it (the start banner's record holds what
// failed outside every step).
std::string StepName(const StepRecord& step);

// Writes both files beside the error-log file (whole or not at all, owner-only like it) and
// returns their paths. Throws std::runtime_error naming the file that cannot be written.
// `stoppedBy` as in RunOutcome.
ReportFiles WriteRunReport(const RunFacts& facts, const RunAccount& account, const std::string& errorLogPath,
                           int exitStatus, const std::string& stoppedBy = "");
inline ReportFiles WriteRunReport(const RunLog& log, const RunAccount& account,
                                  const std::string& errorLogPath, int exitStatus,
                                  const std::string& stoppedBy = "") {
  return WriteRunReport(FactsOf(log), account, errorLogPath, exitStatus, stoppedBy);
}

}  // namespace kestrel
