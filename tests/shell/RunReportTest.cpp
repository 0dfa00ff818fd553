// The migration report: the HTML read back by libxml2's strict XML reader, the CSV's quoting,
// the file names and the close that writes them.

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "base/TextUtil.h"
#include "shell/RunReport.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using ::testing::HasSubstr;

std::string Text(const xmlNode* node) {
  xmlChar* c = xmlNodeGetContent(node);
  std::string s = c != nullptr ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return s;
}

std::string Attr(const xmlNode* node, const char* name) {
  xmlChar* c = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string s = c != nullptr ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return s;
}

std::string Name(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

void Walk(const xmlNode* node, const std::function<void(const xmlNode*)>& visit) {
  for (const xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_ELEMENT_NODE) visit(n);
    Walk(n->children, visit);
  }
}

// The HTML parsed as XML: well-formed or the test fails.
class ParsedHtml {
 public:
  explicit ParsedHtml(const std::string& html)
      : doc_(xmlReadMemory(html.data(), static_cast<int>(html.size()), "report.html", "UTF-8",
                           XML_PARSE_NONET)) {}
  ~ParsedHtml() { xmlFreeDoc(doc_); }
  ParsedHtml(const ParsedHtml&) = delete;
  ParsedHtml& operator=(const ParsedHtml&) = delete;
  bool Ok() const { return doc_ != nullptr; }
  std::vector<const xmlNode*> Elements(const std::function<bool(const xmlNode*)>& pick) const {
    std::vector<const xmlNode*> out;
    Walk(xmlDocGetRootElement(doc_), [&](const xmlNode* n) {
      if (pick(n)) out.push_back(n);
    });
    return out;
  }
  // Every element named `name` under `node`.
  static std::vector<const xmlNode*> Children(const xmlNode* node, const std::string& name) {
    std::vector<const xmlNode*> out;
    Walk(node->children, [&](const xmlNode* n) {
      if (Name(n) == name) out.push_back(n);
    });
    return out;
  }
  std::vector<const xmlNode*> WithClass(const std::string& cls) const {
    return Elements([&](const xmlNode* n) { return Attr(n, "class") == cls; });
  }

 private:
  xmlDocPtr doc_;
};

constexpr const char* kHostile = "<script>alert('x')</script> & \"q\"";

RunAccount SampleAccount() {
  RunAccount account;
  account.StartRun();
  for (int i = 0; i < 25; ++i) {
    TableAccount& t = account.BeginTable(fmt::format("tPlain{:02}", i));
    t.rowsRead = t.oracleRows.emplace(10 * i);
    t.seconds = i;
  }
  TableAccount& refused = account.BeginTable(kHostile);
  refused.rowsRead = 3;
  refused.Refuse("ORA-12899: <b>value</b> too large & 'more'");
  refused.oracleRows = 2;
  refused.sourceOnlyColumns = {"ac<Gone>"};
  TableAccount& stopped = account.BeginTable("tStopped");
  stopped.rowsRead = 1;
  stopped.oracleRows = 1;
  stopped.tableError = "url(http://example.invalid/x.css) @import \"http://example.invalid/y.css\"";
  TableAccount& mismatch = account.BeginTable("tMismatch");
  mismatch.rowsRead = 3;
  mismatch.oracleRows = 2;
  TableAccount& differs = account.BeginTable("tDiffers");
  differs.rowsRead = differs.oracleRows.emplace(4);
  differs.content = TableAccount::Content::Differs;
  differs.rowsDiffering = 3;
  account.EndTable();
  return account;
}

TEST(RunReportTest, HtmlIsWellFormedSelfContainedEscapedAndWorstFirst) {
  RunLog log(TestClock);
  log.StartBanner();
  log.StepStart("Create Tables");
  log.StepFinish("Create Tables");
  log.StepStart("Copy Rows");  // left by an error
  log.ErrorEntry("select count(*) from tMismatch", "Table tMismatch: ...");
  log.FinishBanner();
  const std::string html = RunReportHtml(log, SampleAccount(), {1, "MgrKestrelError_20240605070809.log", ""});

  ParsedHtml doc(html);
  ASSERT_TRUE(doc.Ok()) << xmlGetLastError()->message;

  // Nothing fetched, nothing run: no script or embedding element, no link attribute, and the
  // styles load nothing.
  EXPECT_TRUE(
      doc.Elements([](const xmlNode* n) {
           for (const char* e : {"script", "link", "img", "iframe", "object", "embed", "base", "form"})
             if (Name(n) == e) return true;
           return false;
         })
          .empty());
  for (const xmlNode* n : doc.Elements([](const xmlNode*) { return true; })) {
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
      const std::string attr = reinterpret_cast<const char*>(a->name);
      EXPECT_TRUE(attr != "src" && attr != "href" && attr != "action" && attr.rfind("on", 0) != 0) << attr;
    }
    std::string style = Attr(n, "style");
    if (Name(n) == "style") style += Text(n);
    EXPECT_EQ(LowerAscii(style).find("url("), std::string::npos);
    EXPECT_EQ(LowerAscii(style).find("@import"), std::string::npos);
  }
  EXPECT_EQ(doc.Elements([](const xmlNode* n) { return Name(n) == "meta" && Attr(n, "name") == "viewport"; })
                .size(),
            1u);

  // Inserted texts come back as the same text.
  EXPECT_EQ(doc.Elements([](const xmlNode* n) { return Name(n) == "td" && Text(n) == kHostile; }).size(), 1u);
  EXPECT_THAT(html, HasSubstr("ORA-12899: &lt;b&gt;value&lt;/b&gt; too large &amp; &#39;more&#39;"));

  // Worst first: the mismatch, the content that differs (ranked with it), the stopped table, the
  // refused rows, then the complete ones.
  std::vector<std::string> rowClasses;
  for (const xmlNode* tr : doc.Elements([](const xmlNode* n) {
         return Name(n) == "tr" && n->parent != nullptr && Name(n->parent) == "tbody" &&
                !Attr(n, "class").empty();
       }))
    rowClasses.push_back(Attr(tr, "class"));
  ASSERT_EQ(rowClasses.size(), 29u);
  EXPECT_THAT(std::vector<std::string>(rowClasses.begin(), rowClasses.begin() + 5),
              ::testing::ElementsAre("mismatch", "mismatch", "stopped", "refused", "ok"));
  std::vector<std::string> contents;
  for (const xmlNode* n : doc.WithClass("content"))
    if (Name(n) == "td") contents.push_back(Text(n));
  ASSERT_EQ(contents.size(), 30u);  // every table, and the total
  EXPECT_EQ(contents[1], "differs (3 rows)");
  EXPECT_EQ(contents[0], "not verified");
  EXPECT_THAT(html, HasSubstr("content differs"));

  // The step left by an error shows so; the chart holds the twenty slowest, slowest first.
  EXPECT_THAT(html, HasSubstr("did not finish"));
  const std::vector<const xmlNode*> names = doc.WithClass("name");
  std::vector<std::string> charted;
  for (const xmlNode* n : names)
    if (Name(n) == "span") charted.push_back(Text(n));
  ASSERT_EQ(charted.size(), 20u);
  EXPECT_EQ(charted.front(), "tPlain24");
  EXPECT_EQ(charted.back(), "tPlain05");
  EXPECT_THAT(Text(doc.WithClass("verdict fail").at(0)), HasSubstr("exit status 1"));
}

// Copy Rows run twice in one program run: every table of both runs, each with its latest copy;
// the Total row sums the counts in Oracle.
TEST(RunReportTest, EveryRunsTablesWithTheirLatestCopyAndTheirSumInOracle) {
  RunAccount account;
  account.StartRun();
  for (const char* name : {"tA", "tB"}) {
    TableAccount& t = account.BeginTable(name);
    t.rowsRead = 10;
    t.oracleRows = 10;
  }
  account.EndTable();
  account.StartRun();  // the second run copies tB only, and finds it changed
  TableAccount& again = account.BeginTable("tB");
  again.rowsRead = 7;
  again.oracleRows = 7;
  account.EndTable();

  ASSERT_EQ(account.Tables().size(), 2u);
  EXPECT_EQ(account.Tables()[0].runs, 1);
  EXPECT_EQ(account.Tables()[1].runs, 2);
  EXPECT_EQ(account.Totals().rowsRead, 17);
  EXPECT_EQ(account.Totals().oracleRows, 17);

  ParsedHtml doc(RunReportHtml(RunFacts{}, account, RunOutcome{}));
  ASSERT_TRUE(doc.Ok());
  std::vector<std::string> inOracle;
  for (const xmlNode* n : doc.Elements([](const xmlNode* n) { return Attr(n, "data-label") == "In Oracle"; }))
    inOracle.push_back(Text(n));
  EXPECT_THAT(inOracle, ::testing::ElementsAre("10", "7", "17"));  // tA, tB, Total
  std::string notes;
  for (const xmlNode* n : doc.WithClass("notes")) notes += Text(n);
  EXPECT_THAT(notes, HasSubstr("Copied 2 times in this program run; the latest copy is shown."));
  std::string totals;
  for (const xmlNode* n : doc.WithClass("totals")) totals += Text(n);
  EXPECT_THAT(totals, HasSubstr("Copy Rows ran 2 times in this program run"));
}

// Every step that ran, framed in the run log or not, stands in the Steps table with its failures
// and the first one's message; the console's summary counts the same, and both add up to the verdict.
TEST(RunReportTest, EveryStepWithItsErrorsAddingUpToTheVerdict) {
  RunLog log(TestClock);
  log.StartBanner();
  log.UnframedStepStart("Connect");
  log.UnframedStepFinish("Connect");
  log.UnframedStepStart("Create application user");
  log.ErrorEntry("Create user 1x", "The user name \"1x\" is not a plain Oracle identifier");
  log.UnframedStepFinish("Create application user");
  log.StepStart("Supporting Objects");
  for (int i = 0; i < 3; ++i) log.ErrorEntry("create view v", fmt::format("ORA-0094{}: bad", i));
  log.StepFinish("Supporting Objects");
  log.UnframedStepStart("Validation");
  log.UnframedStepFinish("Validation");
  log.Error("outside every step");
  const size_t lines = log.Count();
  // Unframed steps write no line of their own.
  log.UnframedStepStart("Tessaron.ini");
  log.UnframedStepFinish("Tessaron.ini");
  EXPECT_EQ(log.Count(), lines);
  log.FinishBanner();

  ParsedHtml doc(RunReportHtml(log, RunAccount{}, RunOutcome{1, "MgrKestrelError_1.log", ""}));
  ASSERT_TRUE(doc.Ok());
  EXPECT_THAT(Text(doc.WithClass("verdict fail").at(0)), HasSubstr("Finished with 5 errors"));
  std::vector<std::string> rows;
  for (const xmlNode* table : doc.WithClass("steps"))
    for (const xmlNode* tr : ParsedHtml::Children(table, "tr")) rows.push_back(Text(tr));
  ASSERT_EQ(rows.size(), 7u);  // the header, then the steps in order
  EXPECT_THAT(rows[1], HasSubstr("Outside the steps"));
  EXPECT_THAT(rows[1], HasSubstr("outside every step"));
  EXPECT_THAT(rows[2], HasSubstr("Connect"));
  EXPECT_THAT(rows[3], HasSubstr("Create application user"));
  EXPECT_THAT(rows[3], HasSubstr("is not a plain Oracle identifier"));
  EXPECT_THAT(rows[4], HasSubstr("3ORA-00940: bad"));
  EXPECT_THAT(rows[5], HasSubstr("Validation"));
  EXPECT_THAT(rows[6], HasSubstr("Tessaron.ini"));

  EXPECT_EQ(RunSummaryText(FactsOf(log), RunAccount{}, "/x/MgrKestrelError_1.log", "/x/r.html"),
            "Copy Rows did not run.\n"
            "Errors: 5\n"
            "  Outside the steps: 1, the first: outside every step\n"
            "  Create application user: 1, the first: The user name \"1x\" is not a plain Oracle identifier\n"
            "  Supporting Objects: 3, the first: ORA-00940: bad\n"
            "Error log: /x/MgrKestrelError_1.log\n"
            "Report: /x/r.html\n");
}

// The console's summary names every table that is not whole, and the source columns no Oracle
// column took, which a complete table can have as well.
TEST(RunReportTest, SummaryNamesSourceColumnsWithoutAnOracleColumn) {
  const std::string summary = RunSummaryText(RunFacts{}, SampleAccount(), "", "");
  EXPECT_THAT(summary,
              HasSubstr(std::string("Source columns without Oracle column: ") + kHostile + ": ac<Gone>\n"));
  EXPECT_THAT(summary, HasSubstr("Mismatch: tMismatch: 3 rows read, 0 refused, 2 in Oracle\n"));
  EXPECT_THAT(summary, ::testing::EndsWith("Errors: 0\n"));
}

// A resumed run: a table done earlier that a later step added rows to is no mismatch, one that lost
// rows is; the rate counts only the rows this run read.
TEST(RunReportTest, TablesDoneEarlierAreMismatchesOnlyWhenOracleLostRowsAndLeaveTheRateAlone) {
  RunAccount account;
  account.StartRun();
  const struct {
    const char* name;
    int64_t oracle;
    bool mismatch;
  } earlier[] = {{"tGrown", 5, false}, {"tSame", 3, false}, {"tShort", 2, true}};
  for (const auto& e : earlier) {
    TableAccount& t = account.BeginTable(e.name);
    t.doneEarlier = true;
    t.rowsRead = 3;
    t.oracleRows = e.oracle;
  }
  TableAccount& now = account.BeginTable("tNow");
  now.rowsRead = 100;
  now.oracleRows = 100;
  now.seconds = 2;
  account.EndTable();
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(account.Tables()[i].Mismatch(), earlier[i].mismatch) << earlier[i].name;
  EXPECT_EQ(account.Totals().mismatches, 1);
  EXPECT_EQ(account.Tables()[2].Result(), TableAccount::Outcome::Mismatch);
  EXPECT_EQ(account.Tables()[0].Result(), TableAccount::Outcome::DoneEarlier);
  EXPECT_EQ(account.Totals().rowsRead, 109);
  EXPECT_DOUBLE_EQ(account.Totals().RowsPerSecond(), 50.0);
}

// The errors that stopped work stand below the verdict, escaped, in the order they came.
TEST(RunReportTest, VerdictNamesTheErrorsThatStoppedWork) {
  RunLog log;
  log.StartBanner();
  log.Error("ORA-01017: invalid username/password; logon denied");
  log.Error(kHostile);
  ParsedHtml doc(RunReportHtml(log, RunAccount{}, RunOutcome{1, "", ""}));
  ASSERT_TRUE(doc.Ok());
  EXPECT_THAT(Text(doc.WithClass("verdict fail").at(0)), HasSubstr("Finished with 2 errors"));
  std::vector<std::string> errors;
  for (const xmlNode* n : doc.Elements([](const xmlNode* n) { return Name(n) == "li"; }))
    errors.push_back(Text(n));
  EXPECT_THAT(errors, ::testing::ElementsAre("Error: ORA-01017: invalid username/password; logon denied",
                                             std::string("Error: ") + kHostile));
}

TEST(RunReportTest, CsvQuotesAsRfc4180) {
  RunAccount account;
  account.StartRun();
  TableAccount& t = account.BeginTable("t,\"A\"");
  t.rowsRead = 3;
  t.Refuse("line one\r\nline two");
  t.oracleRows = 2;
  t.seconds = 1.5;
  t.sourceOnlyColumns = {"acOne", "ac Two"};
  t.targetOnlyColumns = {" ACLEAD"};
  TableAccount& plain = account.BeginTable("tPlain");
  plain.generated = true;
  account.EndTable();

  const std::vector<std::string> lines = SplitLines(RunReportCsv(account));
  ASSERT_EQ(lines.size(), 4u);  // the line break inside the quoted message splits one record here
  EXPECT_EQ(lines[1], "\"t,\"\"A\"\"\",refused rows,not verified,3,2,1,2,0,1.50,2,no,\"line one");
  EXPECT_EQ(lines[2], "line two\",,,acOne;ac Two,\" ACLEAD\"");
  EXPECT_EQ(lines[3], "tPlain,ok,not verified,0,0,0,,0,0.00,0,yes,,,,,");
  EXPECT_EQ(RunReportCsv(account).substr(RunReportCsv(account).size() - 2), "\r\n");
}

// Texts a spreadsheet would run as formulas are shown as text: a table name as the snapshot
// writes it, or a message that quotes refused data.
TEST(RunReportTest, CsvDefusesFieldsThatBeginLikeAFormula) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tt", "'\tt"},
      {"\rt", "\"'\rt\""},
      {"t=1", "t=1"},
  };
  for (const auto& [text, field] : cases) {
    RunAccount account;
    account.StartRun();
    TableAccount& t = account.BeginTable(text);
    t.Refuse(text);
    account.EndTable();
    const std::string csv = RunReportCsv(account);
    const std::string line = csv.substr(csv.find("\r\n") + 2);
    EXPECT_TRUE(line.starts_with(field + ",refused rows,")) << line;
    EXPECT_NE(line.find(",no," + field + ","), std::string::npos) << line;
  }
}

TEST(RunReportTest, ReportNamesTakeTheErrorLogsStamp) {
  const ReportFiles f = ReportPathsFor("/opt/kestrel/MgrKestrelError_20240605070809.log");
  EXPECT_EQ(f.html, "/opt/kestrel/MgrKestrelReport_20240605070809.html");
  EXPECT_EQ(f.csv, "/opt/kestrel/MgrKestrelReport_20240605070809.csv");
  EXPECT_EQ(ReportPathsFor("MgrKestrelError_1.log").csv, "MgrKestrelReport_1.csv");
  for (const char* bad :
       {"/opt/kestrel/other.log", "/opt/MgrKestrelError_.log", "/opt/MgrKestrelError_1.txt"})
    EXPECT_THROW(ReportPathsFor(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace kestrel
