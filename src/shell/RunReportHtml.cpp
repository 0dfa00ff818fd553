// The report's HTML page. Written as well-formed XHTML-compatible markup (every element closed,
// attributes quoted) so that any HTML or XML reader takes it; self-contained: one inline style
// sheet, no script, nothing fetched.

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "shell/ReportText.h"
#include "shell/RunReport.h"

namespace kestrel {

namespace {

constexpr size_t kChartTables = 20;

constexpr const char* kStyle = R"css(
:root { color-scheme: light; }
body { font: 15px/1.45 system-ui, -apple-system, "Segoe UI", "DejaVu Sans", sans-serif; color: #1d2430;
  margin: 0 auto; padding: 16px; max-width: 1200px; background: #fff; }
h1 { font-size: 1.5em; margin: 0 0 .4em; }
h2 { font-size: 1.15em; margin: 1.6em 0 .5em; border-bottom: 1px solid #d5dae1; padding-bottom: .2em; }
.verdict { padding: .6em .9em; border-radius: 6px; font-size: 1.05em; margin: .4em 0 1em; }
.verdict.ok { background: #e3f4e8; border-left: 6px solid #2e8b57; }
.verdict.fail { background: #fde2e1; border-left: 6px solid #c0392b; }
dl.run { display: grid; grid-template-columns: max-content 1fr; gap: .2em 1em; margin: 0; }
dl.run dt { font-weight: 600; }
dl.run dd { margin: 0; overflow-wrap: anywhere; }
.scroll { overflow-x: auto; -webkit-overflow-scrolling: touch; }
table { border-collapse: collapse; width: 100%; font-size: .92em; }
th, td { padding: .35em .55em; border-bottom: 1px solid #e3e7ec; text-align: left; vertical-align: top; }
th { background: #f1f4f8; font-weight: 600; white-space: nowrap; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.notes { min-width: 13em; overflow-wrap: anywhere; }
td.notes div + div { margin-top: .25em; }
tfoot td { font-weight: 600; border-top: 2px solid #9aa5b1; }
tr.mismatch td { background: #fde2e1; }
tr.stopped td { background: #fdebd3; }
tr.refused td { background: #fff6cc; }
.mark { font-weight: 700; }
.totals { margin: .3em 0 .8em; }
.chart { display: grid; grid-template-columns: minmax(6em, max-content) 1fr max-content; gap: .3em .6em;
  align-items: center; font-size: .92em; }
.chart .name { overflow-wrap: anywhere; }
.chart .track { background: #eef1f5; border-radius: 3px; height: 1em; }
.chart .bar { display: block; background: #3b6ea8; height: 100%; border-radius: 3px; min-width: 1px;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.chart .value { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.none { color: #5b6776; font-style: italic; }
ul.errors { margin: 0 0 1em; padding-left: 1.2em; color: #8e2b20; overflow-wrap: anywhere; }
@media (max-width: 640px) {
  body { padding: 10px; font-size: 14px; }
  table.acc thead { display: none; }
  table.acc, table.acc tbody, table.acc tfoot, table.acc tr, table.acc td { display: block; width: auto; }
  table.acc tr { border: 1px solid #d5dae1; border-radius: 6px; margin-bottom: .6em; }
  table.acc td { display: flex; justify-content: space-between; gap: 1em; border-bottom: 1px solid #eef1f5;
    text-align: right; }
  table.acc td::before { content: attr(data-label); font-weight: 600; text-align: left; }
  table.acc td.notes { display: block; text-align: left; }
  table.acc td.notes:empty { display: none; }
  table.acc td.notes::before { display: block; }
  .chart { grid-template-columns: 1fr max-content; }
  .chart .track { grid-column: 1 / -1; }
}
@media print {
  body { font-size: 10pt; max-width: none; padding: 0; }
  .scroll { overflow: visible; }
  thead { display: table-header-group; }
  tr, .chart > * { break-inside: avoid; }
  tr.mismatch td, tr.stopped td, tr.refused td, .verdict {
    -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  h2 { break-after: avoid; }
}
@page { margin: 14mm; }
)css";

std::string Html(std::string_view text) {
  return HtmlText(text);
}

std::string Duration(double seconds) {
  if (seconds < 60) return fmt::format("{:.2f} s", seconds);
  const long total = static_cast<long>(seconds + 0.5);
  if (total < 3600) return fmt::format("{} min {:02} s", total / 60, total % 60);
  return fmt::format("{} h {:02} min {:02} s", total / 3600, total / 60 % 60, total % 60);
}

std::string Count(int64_t n) {
  return std::to_string(n);
}

const char* RowClass(TableAccount::Outcome o) {
  switch (o) {
    case TableAccount::Outcome::Mismatch:
    case TableAccount::Outcome::ContentDiffers:
      return "mismatch";
    case TableAccount::Outcome::Stopped:
      return "stopped";
    case TableAccount::Outcome::Refused:
      return "refused";
    case TableAccount::Outcome::Complete:
    case TableAccount::Outcome::DoneEarlier:
      return "ok";
  }
  return "ok";
}

std::string NamesList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

void Outcome(std::string& out, const RunFacts& log, const RunOutcome& outcome) {
  const bool ok = outcome.exitStatus == 0 && log.failures == 0 && outcome.stoppedBy.empty();
  const std::string errors = fmt::format("{} error{}", log.failures, log.failures == 1 ? "" : "s");
  const std::string verdict = !outcome.stoppedBy.empty()
                                  ? "<strong>Stopped by " + Html(outcome.stoppedBy) + "</strong>, " + errors
                              : ok ? std::string("<strong>Finished without errors</strong>")
                                   : "<strong>Finished with " + errors + "</strong>";
  out += fmt::format("<p class=\"verdict {}\">{}, exit status {}.", ok ? "ok" : "fail", verdict,
                     outcome.exitStatus);
  if (!ok && !outcome.errorLogName.empty())
    out += " Every failed statement is in " + Html(outcome.errorLogName) + ".";
  out += "</p>\n";

  const StepRecord* start = nullptr;
  const StepRecord* finish = nullptr;
  for (const StepRecord& s : log.steps) {
    if (s.label == kStartBannerLabel && start == nullptr) start = &s;
    if (s.label == kFinishBannerLabel) finish = &s;
  }
  out += "<dl class=\"run\">\n";
  if (start != nullptr) out += "<dt>Started</dt><dd>" + Html(Timestamp(start->start)) + "</dd>\n";
  if (finish != nullptr) out += "<dt>Finished</dt><dd>" + Html(Timestamp(finish->finish)) + "</dd>\n";
  if (start != nullptr && finish != nullptr)
    out += "<dt>Duration</dt><dd>" +
           Html(Duration(std::chrono::duration<double>(finish->started - start->started).count())) +
           "</dd>\n";
  if (!outcome.errorLogName.empty()) out += "<dt>Error log</dt><dd>" + Html(outcome.errorLogName) + "</dd>\n";
  out += "</dl>\n";
}

// The errors that stopped work, each as the error box showed it.
void StoppingErrors(std::string& out, const RunFacts& log) {
  if (log.errors.empty()) return;
  out += "<ul class=\"errors\">\n";
  for (const std::string& e : log.errors) out += "<li><strong>Error:</strong> " + Html(e) + "</li>\n";
  out += "</ul>\n";
}

void Steps(std::string& out, const RunFacts& log) {
  out += "<h2>Steps</h2>\n";
  std::string rows;
  for (const StepRecord& s : log.steps) {
    // The start banner's record stands for what failed outside every step, shown only then.
    const bool banner = s.label == kStartBannerLabel;
    if ((banner && s.failures == 0) || s.label == kFinishBannerLabel) continue;
    const std::string errors =
        s.failures == 0 ? std::string("0")
                        : fmt::format("<span class=\"mark\">{}</span>", s.failures);
    rows += "<tr><td>" + Html(StepName(s)) + "</td><td>" + (banner ? "" : Html(Timestamp(s.start))) +
            "</td><td>" +
            (banner         ? std::string()
             : s.finished ? Html(Timestamp(s.finish))
                          : std::string("<span class=\"mark\">did not finish</span>")) +
            "</td><td class=\"n\">" + (s.finished ? Html(Duration(s.seconds)) : std::string()) +
            "</td><td class=\"n\">" + errors + "</td><td>" + Html(s.firstFailure) + "</td></tr>\n";
  }
  if (rows.empty()) {
    out += "<p class=\"none\">No step ran.</p>\n";
    return;
  }
  out +=
      "<div class=\"scroll\"><table class=\"steps\"><thead><tr><th>Step</th><th>Start</th><th>Finish</th>"
      "<th class=\"n\">Duration</th><th class=\"n\">Errors</th><th>First error</th></tr></thead>\n<tbody>\n" +
      rows + "</tbody></table></div>\n";
}

std::string Cell(const char* label, const std::string& html, const char* cls = "n") {
  return fmt::format("<td class=\"{}\" data-label=\"{}\">{}</td>", cls, label, html);
}

std::string Notes(const TableAccount& t) {
  std::string n;
  auto note = [&n](const std::string& label, const std::string& text) {
    n += "<div><strong>" + Html(label) + ":</strong> " + Html(text) + "</div>";
  };
  if (t.SourceShort())
    note("Source count", fmt::format("{} rows in SQL Server, {} read", *t.sourceRows, t.rowsRead));
  if (t.oracleRows && *t.oracleRows != t.RowsWritten())
    note("Verification", fmt::format("{} rows in Oracle, {} expected ({} read, {} refused)", *t.oracleRows,
                                     t.RowsWritten(), t.rowsRead, t.rowsRefused));
  if (!t.tableError.empty()) note("Stopped by", t.tableError);
  if (!t.verifyError.empty()) note("Not verified", t.verifyError);
  if (!t.firstRefusal.empty()) note("First refused row", t.firstRefusal);
  if (!t.sourceOnlyColumns.empty())
    note("Source columns with no Oracle column (dropped)", NamesList(t.sourceOnlyColumns));
  if (!t.targetOnlyColumns.empty())
    note("Oracle columns with no source column (left unset)", NamesList(t.targetOnlyColumns));
  if (t.valuesClamped > 0) note("Values clamped to nine digits", Count(t.valuesClamped));
  if (t.generated) n += "<div>Rows generated, not read from SQL Server.</div>";
  if (t.runs > 1)
    n += fmt::format("<div>Copied {} times in this program run; the latest copy is shown.</div>", t.runs);
  return n;
}

void Tables(std::string& out, const RunAccount& account) {
  out += "<h2>Tables</h2>\n";
  if (!account.Ran()) {
    out += "<p class=\"none\">Copy Rows did not run: no table is accounted for.</p>\n";
    return;
  }
  const AccountTotals s = account.Totals();
  out += fmt::format(
      "<p class=\"totals\">{} tables: {} rows read, {} written, {} refused, {} values clamped; "
      "{} mismatch{}, {} with content differing, {} stopped; {} verified; {} in all, {} rows per "
      "second.</p>\n",
      s.tables, s.rowsRead, s.rowsWritten, s.rowsRefused, s.valuesClamped, s.mismatches,
      s.mismatches == 1 ? "" : "es", s.contentDiffers, s.stopped, s.contentVerified, Html(Duration(s.seconds)),
      fmt::format("{:.0f}", s.RowsPerSecond()));
  if (account.Runs() > 1)
    out += fmt::format(
        "<p class=\"totals\">Copy Rows ran {} times in this program run: every table it copied is listed, "
        "with its latest copy.</p>\n",
        account.Runs());
  out +=
      "<div class=\"scroll\"><table class=\"acc\"><thead><tr><th>Table</th><th>Outcome</th><th>Content</th>"
      "<th class=\"n\">Read</th><th class=\"n\">Written</th><th class=\"n\">Refused</th>"
      "<th class=\"n\">In Oracle</th><th class=\"n\">Clamped</th><th class=\"n\">Seconds</th>"
      "<th class=\"n\">Rows/s</th><th>Notes</th></tr></thead>\n<tbody>\n";
  for (const TableAccount* t : account.WorstFirst()) {
    const TableAccount::Outcome o = t->Result();
    const std::string outcomeHtml =
        o == TableAccount::Outcome::Complete || o == TableAccount::Outcome::DoneEarlier
            ? std::string(OutcomeText(o))
            : std::string("<span class=\"mark\">") + OutcomeText(o) + "</span>";
    out += fmt::format("<tr class=\"{}\">", RowClass(o)) + Cell("Table", Html(t->name), "name") +
           Cell("Outcome", outcomeHtml, "outcome") + Cell("Content", Html(ContentText(*t)), "content") +
           Cell("Read", Count(t->rowsRead)) + Cell("Written", Count(t->RowsWritten())) +
           Cell("Refused", Count(t->rowsRefused)) +
           Cell("In Oracle", t->oracleRows ? Count(*t->oracleRows) : std::string("&#8212;")) +
           Cell("Clamped", Count(t->valuesClamped)) + Cell("Seconds", fmt::format("{:.2f}", t->seconds)) +
           Cell("Rows/s", fmt::format("{:.0f}", t->RowsPerSecond())) + Cell("Notes", Notes(*t), "notes") +
           "</tr>\n";
  }
  out += "</tbody>\n<tfoot><tr>" + Cell("Table", "Total", "name") +
         Cell("Outcome", fmt::format("{} tables", s.tables), "outcome") +
         Cell("Content", fmt::format("{} verified", s.contentVerified), "content") +
         Cell("Read", Count(s.rowsRead)) + Cell("Written", Count(s.rowsWritten)) +
         Cell("Refused", Count(s.rowsRefused)) +
         Cell("In Oracle", s.verified > 0 ? Count(s.oracleRows) : std::string("&#8212;")) +
         Cell("Clamped", Count(s.valuesClamped)) + Cell("Seconds", fmt::format("{:.2f}", s.seconds)) +
         Cell("Rows/s", fmt::format("{:.0f}", s.RowsPerSecond())) + Cell("Notes", "", "notes") +
         "</tr></tfoot></table></div>\n";
}

void Chart(std::string& out, const RunAccount& account) {
  if (account.Tables().empty()) return;
  std::vector<const TableAccount*> slow;
  for (const TableAccount& t : account.Tables()) slow.push_back(&t);
  std::stable_sort(slow.begin(), slow.end(),
                   [](const TableAccount* a, const TableAccount* b) { return a->seconds > b->seconds; });
  if (slow.size() > kChartTables) slow.resize(kChartTables);
  const double longest = slow.front()->seconds;
  out += fmt::format("<h2>The {} slowest tables</h2>\n<div class=\"chart\">\n", slow.size());
  for (const TableAccount* t : slow) {
    const double percent = longest > 0 ? 100.0 * t->seconds / longest : 0;
    out +=
        "<span class=\"name\">" + Html(t->name) +
        "</span><span class=\"track\"><span class=\"bar\" style=\"width:" + fmt::format("{:.1f}", percent) +
        "%\"></span></span><span class=\"value\">" +
        fmt::format("{:.2f} s, {:.0f} rows/s", t->seconds, t->RowsPerSecond()) + "</span>\n";
  }
  out += "</div>\n";
}

}  // namespace

std::string RunReportHtml(const RunFacts& log, const RunAccount& account, const RunOutcome& outcome) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
      "<title>MgrKestrel migration report</title>\n<style>" +
      std::string(kStyle) + "</style>\n</head>\n<body>\n<h1>MgrKestrel migration report</h1>\n";
  Outcome(out, log, outcome);
  StoppingErrors(out, log);
  Steps(out, log);
  Tables(out, account);
  Chart(out, account);
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace kestrel
