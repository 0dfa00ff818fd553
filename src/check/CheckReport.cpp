/*
 * Turns a CheckResult into the check's three outputs: an HTML page, a CSV file and the closing
 * summary text. All three order findings by Rank through Ordered: refusals lead, then failing
 * keys, then changed values, then notes. Tables in the HTML page are ordered by Weight.
 * ReportPathsFor derives both file names from the error log's stamp. WriteCheckReport computes the
 * paths before rendering, so a misnamed log throws before any file is written.
 */
#include "check/CheckReport.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "base/FileIO.h"
#include "base/Machine.h"
#include "shell/ReportText.h"

namespace kestrel {

namespace {

// A log name is this prefix, a stamp and this suffix; the stamp between them names the report
// files.
constexpr std::string_view kLogPrefix = "MgrKestrelError_";
constexpr std::string_view kLogSuffix = ".log";
constexpr std::string_view kCheckPrefix = "MgrKestrelCheck_";
// Shown in the CSV file's no-space line.
constexpr const char* kNoSpaceError = "ORA-01653: unable to extend table";

// Binary megabytes to one decimal: 1572864 bytes gives "1.5 MB".
std::string MegaBytes(int64_t bytes) {
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

// Singular only for exactly one: 1 row, 0 rows, 2 rows.
std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Refusals first, then failing keys, then changes, then column notes.
int Rank(FindingKind kind) {
  // Table refused is also a row refusal, so it is tested first to rank alone at 0.
  if (kind == FindingKind::TableRefused) return 0;
  if (RefusesRows(kind)) return 1;
  if (kind == FindingKind::DuplicateKey || kind == FindingKind::OrphanRows) return 2;
  if (ChangesValues(kind)) return 3;
  return 4;
}

std::vector<Finding> Ordered(const TableResult& t) {
  // Sorts a copy, so the result's own order stays; the stable sort keeps scan order within each
  // rank.
  std::vector<Finding> findings = t.findings;
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return Rank(a.kind) < Rank(b.kind); });
  return findings;
}

bool Fails(const TableResult& t) {
  // Values that would change do not, on their own, make a table fail.
  return t.rowsRefused > 0 || t.keysFailing > 0 || t.foreignKeysFailing > 0;
}

std::string Examples(const Finding& f) {
  std::string out;
  // Labels are joined by semicolons with none trailing: "1;2;3".
  for (const std::string& e : f.examples) out += (out.empty() ? "" : ";") + e;
  return out;
}

std::string Verdict(const CheckResult& r) {
  if (r.Clean())
    return "Everything fits: no row would be refused and every key and foreign key would be built.";
  // Space and account problems are appended after the counts. For example, 3 refused rows, 1
  // failing key and 0 foreign keys give "3 rows would be refused; 1 key and 0 foreign keys would
  // fail."
  std::string text = Plural(r.RowsRefused(), "row", "rows") + " would be refused; " +
                     Plural(r.KeysFailing(), "key", "keys") + " and " +
                     Plural(r.ForeignKeysFailing(), "foreign key", "foreign keys") + " would fail.";
  if (!r.space.Fits()) text += " The data does not fit in its tablespace.";
  int accounts = 0;
  // Counts only the accounts whose finding carries an Oracle error.
  for (const AccountFinding& a : r.accounts) accounts += a.Fails() ? 1 : 0;
  if (accounts > 0) text += " The Create page would meet " + Plural(accounts, "refusal", "refusals") + ".";
  return text;
}

std::string SpaceLine(const SpaceFacts& s) {
  std::string line = "Estimated size in Oracle: " + MegaBytes(s.neededBytes);
  // When free space is not known, the fit clause is left out and only the estimate and character
  // set are given.
  if (s.freeBytes)
    line += (s.Fits() ? ", fits in " : ", does not fit in ") + MegaBytes(*s.freeBytes) +
            " free in tablespace " + s.tablespace;
  line += ". Database character set: " + s.charset + ".";
  return line;
}

// Embedded in every page, so the report needs no other file.
constexpr const char* kStyle = R"css(
body { font: 15px/1.45 system-ui, "Segoe UI", "DejaVu Sans", sans-serif; color: #1d2430; margin: 0 auto;
  padding: 16px; max-width: 1200px; background: #fff; }
h1 { font-size: 1.5em; margin: 0 0 .4em; }
h2 { font-size: 1.15em; margin: 1.4em 0 .4em; border-bottom: 1px solid #d5dae1; padding-bottom: .2em; }
.verdict { padding: .6em .9em; border-radius: 6px; font-size: 1.05em; margin: .4em 0 .6em; }
.verdict.ok { background: #e3f4e8; border-left: 6px solid #2e8b57; }
.verdict.fail { background: #fde2e1; border-left: 6px solid #c0392b; }
.note { color: #5b6776; }
table { border-collapse: collapse; width: 100%; font-size: .92em; }
th, td { padding: .35em .55em; border-bottom: 1px solid #e3e7ec; text-align: left; vertical-align: top; }
th { background: #f1f4f8; font-weight: 600; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.ex { overflow-wrap: anywhere; }
tr.refuse td { background: #fde2e1; }
tr.fail td { background: #fdebd3; }
tr.change td { background: #fff6cc; }
code { font-size: .95em; }
dl.run { display: grid; grid-template-columns: max-content 1fr; gap: .1em .8em; margin: .3em 0 .6em; }
dl.run dt { font-weight: 600; } dl.run dd { margin: 0; }
)css";

}  // namespace

CheckFiles CheckPathsFor(const std::string& errorLogPath) {
  return ReportPathsFor(errorLogPath, std::string(kCheckPrefix));
}

CheckFiles ReportPathsFor(const std::string& errorLogPath, const std::string& prefix) {
  // With no separator there is no directory part, so the report names are bare too.
  const size_t slash = LastPathSeparator(errorLogPath);
  const std::string dir = slash == std::string::npos ? "" : errorLogPath.substr(0, slash + 1);
  const std::string name = errorLogPath.substr(dir.size());
  // A wrong prefix or a wrong suffix is refused, since the stamp could not be cut out.
  if (!name.starts_with(kLogPrefix) || !name.ends_with(kLogSuffix))
    throw std::invalid_argument("Not an error-log file: " + errorLogPath);
  // "logs/MgrKestrelError_S.log" gives the stamp "S" and, with the check prefix,
  // "logs/MgrKestrelCheck_S.html" and ".csv".
  const std::string stamp =
      name.substr(kLogPrefix.size(), name.size() - kLogPrefix.size() - kLogSuffix.size());
  const std::string base = dir + prefix + stamp;
  return {base + ".html", base + ".csv"};
}

// pageTitle and title are escaped before insertion, like each fact's label and text.
std::string ReportHead(const std::string& pageTitle, const std::string& title, const CheckRunFacts& run) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"/>"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>"
      "<title>MgrKestrel " + HtmlText(pageTitle) + "</title><style>";
  out += kStyle;
  out += "</style></head><body>\n<h1>" + HtmlText(title) + "</h1>\n";
  // When, against what and how long: a report read the next morning stands on its own.
  std::string facts;
  const auto fact = [&facts](const char* label, const std::string& text) {
    if (!text.empty()) facts += "<dt>" + HtmlText(label) + "</dt><dd>" + HtmlText(text) + "</dd>";
  };
  fact("Started", run.started);
  fact("Finished", run.finished);
  // Duration is shown only once the finish time is known. Every fact with empty text is left out,
  // and with no facts the list is omitted.
  if (!run.finished.empty()) fact("Duration", run.duration);
  fact("SQL Server", run.sqlServer);
  fact("Oracle", run.oracle);
  if (!facts.empty()) out += "<dl class=\"run\">" + facts + "</dl>\n";
  return out;
}

std::string VerdictHtml(bool ok, const std::string& text) {
  return fmt::format("<div class=\"verdict {}\">{}</div>\n", ok ? "ok" : "fail", HtmlText(text));
}

std::string CheckReportHtml(const CheckResult& r, const CheckRunFacts& run) {
  std::string out = ReportHead("pre-flight check", "Pre-flight check", run);
  out += VerdictHtml(r.Clean(), Verdict(r));
  // The counts line reads like "2 tables, 10 rows scanned, 3 values would change.", followed by
  // the space line.
  out += "<p>" +
         HtmlText(fmt::format("{}, {} scanned, {} would change.",
                              Plural(static_cast<int64_t>(r.tables.size()), "table", "tables"),
                              Plural(r.RowsScanned(), "row", "rows"), Plural(r.ValuesChanged(), "value", "values"))) +
         "<br/>" + HtmlText(SpaceLine(r.space)) + "</p>\n";
  // The notes on space and on names each get their own muted paragraph, only when set.
  if (!r.space.note.empty()) out += "<p class=\"note\">" + HtmlText(r.space.note) + "</p>\n";
  if (!r.space.namesNote.empty()) out += "<p class=\"note\">" + HtmlText(r.space.namesNote) + "</p>\n";
  // Which keys and foreign keys would fail, right under the verdict.
  std::string failing;
  // Duplicate keys and orphan rows from every table, listed before any table section.
  for (const TableResult& t : r.tables)
    for (const Finding& f : t.findings)
      if (f.kind == FindingKind::DuplicateKey || f.kind == FindingKind::OrphanRows)
        failing += "<li>" + HtmlText(t.name + ": " + f.column + ": " + f.error) + "</li>";
  if (!failing.empty()) out += "<ul>" + failing + "</ul>\n";

  std::vector<const TableResult*> tables;
  for (const TableResult& t : r.tables)
    if (!t.findings.empty()) tables.push_back(&t);
  // Only tables with findings, heaviest first; ties keep scan order.
  std::stable_sort(tables.begin(), tables.end(),
                   [](const TableResult* a, const TableResult* b) { return a->Weight() > b->Weight(); });
  // When no table has findings, a note says so in place of any section.
  if (tables.empty()) out += "<p class=\"note\">No table has findings.</p>\n";
  for (const TableResult* t : tables) {
    out += "<h2>" + HtmlText(t->name) + "</h2>\n<p>" +
           HtmlText(fmt::format("{} scanned, {} would be refused, {} would change.",
                                Plural(t->rowsScanned, "row", "rows"), Plural(t->rowsRefused, "row", "rows"),
                                Plural(t->valuesChanged, "value", "values"))) +
           "</p>\n<table><thead><tr><th>Finding</th><th>Column</th><th>Rows</th><th>Oracle error</th>"
           "<th>Examples</th></tr></thead><tbody>\n";
    for (const Finding& f : Ordered(*t)) {
      // Ranks 0 and 1 share the refuse style, rank 2 gets fail and rank 3 gets change; notes get
      // no class.
      const char* cls = Rank(f.kind) <= 1   ? "refuse"
                        : Rank(f.kind) == 2 ? "fail"
                        : Rank(f.kind) == 3 ? "change"
                                            : "";
      std::string examples;
      for (const std::string& e : f.examples)
        examples += (examples.empty() ? "" : "<br/>") + ("<code>" + HtmlText(e) + "</code>");
      out += fmt::format(
          "<tr class=\"{}\"><td>{}</td><td>{}</td><td class=\"n\">{}</td><td>{}</td><td "
          "class=\"ex\">{}</td></tr>\n",
          cls, HtmlText(FindingName(f.kind)), HtmlText(f.column), f.rows, HtmlText(f.error), examples);
    }
    out += "</tbody></table>\n";
  }
  // The Create section appears when there are account findings, or a note on why they are
  // incomplete.
  if (!r.accounts.empty() || !r.accountsNote.empty()) {
    out += "<h2>Create page</h2>\n";
    if (!r.accountsNote.empty()) out += "<p class=\"note\">" + HtmlText(r.accountsNote) + "</p>\n";
    if (!r.accounts.empty()) {
      out += "<table><thead><tr><th>Account</th><th>Finding</th><th>Concerns</th><th>Oracle error</th>"
             "<th>What Create would do</th></tr></thead><tbody>\n";
      // An account row is marked fail only when its error is non-empty.
      for (const AccountFinding& a : r.accounts)
        out += fmt::format("<tr class=\"{}\"><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n",
                           a.Fails() ? "fail" : "", HtmlText(a.account), HtmlText(a.finding), HtmlText(a.detail),
                           HtmlText(a.error), HtmlText(a.action));
      out += "</tbody></table>\n";
    }
  }
  out += "</body></html>\n";
  return out;
}

std::string CheckReportCsv(const CheckResult& r) {
  std::string out = "Table,Column,Finding,Rows,Oracle error,Examples\r\n";
  const auto line = [&out](const std::string& table, const std::string& column, const std::string& finding,
                           const std::string& rows, const std::string& error, const std::string& examples) {
    // Rows is written bare, being a number or empty; every text field goes through CsvField.
    out += CsvField(table) + "," + CsvField(column) + "," + CsvField(finding) + "," + rows + "," +
           CsvField(error) + "," + CsvField(examples) + "\r\n";
  };
  for (const TableResult& t : r.tables) {
    // Every table gets a rows scanned line, clean ones included. The refused line and the findings
    // follow only for tables with findings.
    line(t.name, "", "rows scanned", std::to_string(t.rowsScanned), "", "");
    if (t.findings.empty()) continue;
    line(t.name, "", "rows refused", std::to_string(t.rowsRefused), "", "");
    for (const Finding& f : Ordered(t))
      line(t.name, f.column, FindingName(f.kind), std::to_string(f.rows), f.error, Examples(f));
  }
  // Fits is false only when freeBytes holds a value, which the example field then shows in bytes
  // as "needed N;free M".
  if (!r.space.Fits())
    line("", r.space.tablespace, FindingName(FindingKind::NoSpace), "", kNoSpaceError,
         fmt::format("needed {};free {}", r.space.neededBytes, *r.space.freeBytes));
  // The Create page's findings: the account in the Table column, what Create would do as the example.
  for (const AccountFinding& a : r.accounts) line("account " + a.account, a.detail, a.finding, "", a.error, a.action);
  return out;
}

// " in ACNAME (actual: 17, maximum: 16)" for a finding whose error gives the limit, as Copy Rows'
// ORA-12899 will for its longest value; "" otherwise.
static std::string Limit(const Finding& f) {
  // The last " (actual: " in the error is taken, so the limit text is the error's tail.
  const size_t at = f.error.rfind(" (actual: ");
  return at == std::string::npos ? "" : " in " + f.column + f.error.substr(at);
}

std::string CheckSummaryText(const CheckResult& r, const std::string& errors, const std::string& htmlPath) {
  std::string out = fmt::format("Check: {}, {} scanned, {} would be refused, {} would change, {} and {} would fail\n",
                                Plural(static_cast<int64_t>(r.tables.size()), "table", "tables"),
                                Plural(r.RowsScanned(), "row", "rows"), Plural(r.RowsRefused(), "row", "rows"),
                                Plural(r.ValuesChanged(), "value", "values"), Plural(r.KeysFailing(), "key", "keys"),
                                Plural(r.ForeignKeysFailing(), "foreign key", "foreign keys"));
  for (const TableResult& t : r.tables) {
    if (!Fails(t)) continue;
    std::string what;
    for (const Finding& f : Ordered(t))
      if (Rank(f.kind) <= 2)
        what += (what.empty() ? "" : ", ") + std::string(FindingName(f.kind)) + " " + std::to_string(f.rows) +
                Limit(f);
    // A line reads like "  T1: 2 rows would be refused, 0 keys and 1 foreign key would fail (too
    // long 2, orphan rows 1)" when no error gives a limit.
    out += fmt::format("  {}: {} would be refused, {} and {} would fail ({})\n", t.name,
                       Plural(t.rowsRefused, "row", "rows"), Plural(t.keysFailing, "key", "keys"),
                       Plural(t.foreignKeysFailing, "foreign key", "foreign keys"), what);
  }
  // Same fit rule as the CSV line, with the amounts shown in megabytes here.
  if (!r.space.Fits())
    out += fmt::format("  no space: {} needed, {} free in tablespace {}\n", MegaBytes(r.space.neededBytes),
                       MegaBytes(*r.space.freeBytes), r.space.tablespace);
  for (const AccountFinding& a : r.accounts)
    if (a.Fails())
      out += fmt::format("  account {}: {}{}: {}\n", a.account, a.finding, a.detail.empty() ? "" : " " + a.detail,
                         a.error);
  // Long names, and dropped columns below, get their own lines per table after all failures, as
  // warnings rather than failures.
  for (const TableResult& t : r.tables) {
    std::string names;
    for (const Finding& f : t.findings)
      if (f.kind == FindingKind::LongName) names += (names.empty() ? "" : ", ") + f.column;
    if (!names.empty()) out += "  " + t.name + ": names a server before 12.2 refuses: " + names + "\n";
  }
  for (const TableResult& t : r.tables) {
    std::string dropped;
    for (const Finding& f : t.findings)
      if (f.kind == FindingKind::DroppedColumn) dropped += (dropped.empty() ? "" : ", ") + f.column;
    if (!dropped.empty()) out += "  " + t.name + ": source columns without Oracle column: " + dropped + "\n";
  }
  // errors is appended as given, before the report path.
  out += errors;
  out += "Check report: " + htmlPath + "\n";
  return out;
}

CheckFiles WriteCheckReport(const CheckResult& r, const std::string& errorLogPath, const CheckRunFacts& run) {
  // The HTML file is written before the CSV file, so a CSV failure leaves the HTML file in place.
  const CheckFiles files = CheckPathsFor(errorLogPath);
  WriteFileAtomically(files.html, CheckReportHtml(r, run), 0600);
  WriteFileAtomically(files.csv, CheckReportCsv(r), 0600);
  return files;
}

}  // namespace kestrel
