#include "probe/ProbeReport.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/FileIO.h"
#include "shell/ReportText.h"

namespace kestrel {

namespace {

constexpr const char* kProbePrefix = "MgrKestrelProbe_";

std::string Verdict(const ProbeResult& r) {
  const int failing = r.Failing();
  if (failing == 0)
    return fmt::format("Every probe holds: Oracle took the {} tables and the {} rows as the copy expects.",
                       r.Count(kCreateTablesArea), r.RowsWritten(kCopyRowsArea));
  return fmt::format("{} of {} probes {} not hold: the night would meet {}.", failing, r.probes.size(),
                     failing == 1 ? "does" : "do", failing == 1 ? "it" : "them");
}

std::string Joined(const std::vector<std::string>& lines, const char* separator) {
  std::string out;
  for (const std::string& l : lines) out += (out.empty() ? "" : separator) + l;
  return out;
}

// The night's estimate after the probes: the total, the largest tables, what it rests on.
std::string NightHtml(const NightLines& night) {
  if (night.total.empty()) return "";
  std::string out = std::string("<h2>") + kNightArea + "</h2>\n<p><strong>" + HtmlText(night.total) + "</strong></p>\n";
  if (!night.tables.empty()) {
    out += "<ul>\n";
    for (const std::string& line : night.tables) out += "<li>" + HtmlText(line) + "</li>\n";
    out += "</ul>\n";
  }
  if (!night.basis.empty()) out += "<p>It rests on:</p>\n<ul class=\"note\">\n";
  for (const std::string& line : night.basis) out += "<li>" + HtmlText(line) + "</li>\n";
  if (!night.basis.empty()) out += "</ul>\n";
  return out;
}

}  // namespace

std::string ProbeReportHtml(const ProbeResult& r, const CheckRunFacts& run) {
  std::string out = ReportHead("probe", "Probe", run);
  out += VerdictHtml(r.Holds(), Verdict(r));
  if (!r.scratchUser.empty())
    out += "<p>" +
           HtmlText("Worked in the scratch user " + r.scratchUser +
                    ", made for this probe and dropped with everything in it at its end.") +
           "</p>\n";
  for (const std::string& note : r.notes) out += "<p class=\"note\">" + HtmlText(note) + "</p>\n";
  std::vector<const Probe*> probes;
  for (const Probe& p : r.probes) probes.push_back(&p);
  std::stable_sort(probes.begin(), probes.end(), [](const Probe* a, const Probe* b) { return !a->holds && b->holds; });
  out += "<h2>Probes</h2>\n<table><thead><tr><th>Probe</th><th>Subject</th><th>What was tried</th>"
         "<th>What Oracle answered</th><th>What the copy expects</th><th>Holds</th></tr></thead><tbody>\n";
  for (const Probe* p : probes) {
    std::string answered = HtmlText(p->answered);
    for (const std::string& d : p->details) answered += "<br/><code>" + HtmlText(d) + "</code>";
    out += fmt::format(
        "<tr class=\"{}\"><td>{}</td><td>{}</td><td>{}</td><td class=\"ex\">{}</td><td>{}</td><td>{}</td></tr>\n",
        p->holds ? "" : "refuse", HtmlText(p->area), HtmlText(p->subject), HtmlText(p->tried), answered,
        HtmlText(p->expects), p->holds ? "yes" : "no");
  }
  if (probes.empty()) out += "<tr><td colspan=\"6\" class=\"note\">No probe ran.</td></tr>\n";
  out += "</tbody></table>\n";
  out += NightHtml(r.night);
  out += "</body></html>\n";
  return out;
}

std::string ProbeReportCsv(const ProbeResult& r) {
  std::string out = "Probe,Subject,Holds,Tried,Oracle answered,Copy expects,Details\r\n";
  for (const Probe& p : r.probes)
    out += CsvField(p.area) + "," + CsvField(p.subject) + "," + (p.holds ? "yes" : "no") + "," + CsvField(p.tried) +
           "," + CsvField(p.answered) + "," + CsvField(p.expects) + "," + CsvField(Joined(p.details, ";")) + "\r\n";
  for (const std::string& note : r.notes) out += "note,,,," + CsvField(note) + ",,\r\n";
  // The night's estimate, its lines in the report's order, each as what was answered.
  std::vector<std::string> night;
  if (!r.night.total.empty()) night.push_back(r.night.total);
  night.insert(night.end(), r.night.tables.begin(), r.night.tables.end());
  night.insert(night.end(), r.night.basis.begin(), r.night.basis.end());
  for (const std::string& line : night) out += std::string(kNightArea) + ",,,," + CsvField(line) + ",,\r\n";
  return out;
}

std::string ProbeSummaryText(const ProbeResult& r, const std::string& errors, const std::string& htmlPath) {
  std::string out = fmt::format("Probe: {} probes, {} {} not hold ({} tables created, {} rows written and read back)\n",
                                r.probes.size(), r.Failing(), r.Failing() == 1 ? "does" : "do",
                                r.Count(kCreateTablesArea), r.RowsWritten(kCopyRowsArea));
  for (const Probe& p : r.probes) {
    if (p.holds) continue;
    out += "  " + p.area + " " + p.subject + ": " + p.answered + "\n";
    for (const std::string& d : p.details) out += "    " + d + "\n";
  }
  out += errors;
  out += "Probe report: " + htmlPath + "\n";
  return out;
}

CheckFiles WriteProbeReport(const ProbeResult& r, const std::string& errorLogPath, const CheckRunFacts& run) {
  const CheckFiles files = ReportPathsFor(errorLogPath, kProbePrefix);
  WriteFileAtomically(files.html, ProbeReportHtml(r, run), 0600);
  WriteFileAtomically(files.csv, ProbeReportCsv(r), 0600);
  return files;
}

}  // namespace kestrel
