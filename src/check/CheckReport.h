#pragma once
// The check's outputs: a self-contained HTML page for a person, a CSV file for scripts, and the
// lines printed at its end. Written beside the error-log file under its stamp.

#include <string>

#include "check/CheckResult.h"

namespace kestrel {

struct CheckFiles {
  std::string html;
  std::string csv;
};

// ".../MgrKestrelCheck_<stamp>.html" and ".csv" for the error-log file
// ".../MgrKestrelError_<stamp>.log". Throws std::invalid_argument for a path of another form.
CheckFiles CheckPathsFor(const std::string& errorLogPath);
// The same with another name before the stamp ("MgrKestrelProbe_").
CheckFiles ReportPathsFor(const std::string& errorLogPath, const std::string& prefix);

// When the check ran and against what: the servers by name, never a password.
struct CheckRunFacts {
  std::string started;   // "dd.mm.yyyy hh:nn:ss"
  std::string finished;  // "" while unknown
  std::string duration;  // "h:mm:ss"
  std::string sqlServer;  // "<server>, database <database>"
  std::string oracle;     // "<host>:<port>:<SID>, schema <owner>"; "" when Oracle was not asked
};

// The head of a report page in the check's look: the document, its style and the heading `title`
// (the page title "MgrKestrel " + `pageTitle`), then the run's facts; the body is left open.
std::string ReportHead(const std::string& pageTitle, const std::string& title, const CheckRunFacts& run);
// The verdict box: green when `ok`, red otherwise.
std::string VerdictHtml(bool ok, const std::string& text);

// The run's facts and the verdict first, then every table with findings, worst first: each
// finding with its count, Oracle's error and its example rows. Inline style only; every inserted
// text escaped.
std::string CheckReportHtml(const CheckResult& result, const CheckRunFacts& run = {});

// RFC 4180, CR LF: "Table,Column,Finding,Rows,Oracle error,Examples", then per table a
// "rows scanned" line, a "rows refused" line when it has findings, and a line per finding.
std::string CheckReportCsv(const CheckResult& result);

// "Check: <tables> tables, <rows> rows scanned, <refused> rows would be refused, <changed> values
// would change, <keys> keys and <fks> foreign keys would fail", a line per table with a refusal or
// failure, a "no space" line when the data does not fit, a line per table with names a server
// before 12.2 refuses (while COMPATIBLE is not known), a line per table with source columns no
// Oracle column takes, then `errors` (the run's failures and the error log, see RunErrorsText) and
// "Check report: <htmlPath>".
std::string CheckSummaryText(const CheckResult& result, const std::string& errors, const std::string& htmlPath);

// Writes both files (whole or not at all, readable by the owner only) and returns their paths.
// Throws std::runtime_error naming a file that cannot be written.
CheckFiles WriteCheckReport(const CheckResult& result, const std::string& errorLogPath,
                            const CheckRunFacts& run = {});

}  // namespace kestrel
