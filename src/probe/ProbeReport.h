#pragma once
// The probe's outputs, in the check's look: a self-contained HTML page, a CSV file, and the lines
// printed at its end. Written beside the error-log file under its stamp, as the check's are.

#include <string>

#include "check/CheckReport.h"
#include "probe/ProbeResult.h"

namespace kestrel {

// The run's facts, the verdict, the scratch accounts met, then every probe (failing ones first)
// with what was tried, what Oracle answered, what the copy expects and the differences found.
// Inline style only; every inserted text escaped.
std::string ProbeReportHtml(const ProbeResult& result, const CheckRunFacts& run = {});

// RFC 4180, CR LF: "Probe,Subject,Holds,Tried,Oracle answered,Copy expects,Details", a line per
// probe in the order they ran ("yes"/"no" in Holds, the differences joined by ";"), then a line per
// note with "note" as its probe.
std::string ProbeReportCsv(const ProbeResult& result);

// "Probe: <n> probes, <f> do not hold (<t> tables created, <r> rows written and read back)", a line
// per probe that does not hold with what Oracle answered and its differences, then `errors` (see
// RunErrorsText) and "Probe report: <htmlPath>".
std::string ProbeSummaryText(const ProbeResult& result, const std::string& errors, const std::string& htmlPath);

// Writes ".../MgrKestrelProbe_<stamp>.html" and ".csv" for the error-log file (whole or not at all,
// readable by the owner only) and returns their paths. Throws std::runtime_error naming a file
// that cannot be written.
CheckFiles WriteProbeReport(const ProbeResult& result, const std::string& errorLogPath,
                            const CheckRunFacts& run = {});

}  // namespace kestrel
