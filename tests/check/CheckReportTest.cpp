// The check's HTML read back by libxml2's strict XML reader: well-formed, escaping what it inserts,
// the verdict before the tables and the worst table first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "check/CheckReport.h"

namespace kestrel {
namespace {

constexpr const char* kHostile = "<script>alert('x')</script> & \"q\"";

TEST(CheckReportHtml, IsWellFormedEscapedAndPutsTheVerdictAndTheWorstFirst) {
  CheckResult r;
  TableResult mild{"tMild", 10, 0, 1, 0, 0, 0, 0, 0, {{FindingKind::Rounded, "ANQTY", "", 1, {"1"}}}};
  TableResult bad{kHostile, 5, 1, 0, 0, 0, 1, 0, 0, {}};
  bad.findings = {{FindingKind::TooLong, "ACNAME", "ORA-12899: value too large", 1, {kHostile}},
                  {FindingKind::DuplicateKey, "PK (ACX)", "ORA-02437: cannot validate", 2, {"a", "a"}}};
  r.tables = {mild, bad, TableResult{"tClean", 3, 0, 0, 0, 0, 0, 0, 0, {}}};
  const std::string html = CheckReportHtml(r);

  xmlDocPtr doc =
      xmlReadMemory(html.data(), static_cast<int>(html.size()), "check.html", "UTF-8", XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << html;
  xmlChar* text = xmlNodeGetContent(xmlDocGetRootElement(doc));
  const std::string content = reinterpret_cast<const char*>(text);
  xmlFree(text);
  xmlFreeDoc(doc);

  EXPECT_THAT(html, testing::Not(testing::HasSubstr("<script>")));
  EXPECT_THAT(html, testing::Not(testing::HasSubstr(" src=")));
  const size_t verdict = content.find("1 row would be refused; 1 key and 0 foreign keys would fail.");
  EXPECT_NE(content.find(kHostile), std::string::npos);  // as text, escaped in the markup
  const size_t worst = content.find("5 rows scanned, 1 row would be refused");
  const size_t mildAt = content.find("10 rows scanned, 0 rows would be refused");
  EXPECT_NE(verdict, std::string::npos);
  EXPECT_LT(verdict, worst);
  EXPECT_LT(worst, mildAt);
  EXPECT_EQ(content.find("tClean"), std::string::npos);  // no findings, no section
  // The failing key is named under the verdict.
  EXPECT_LT(content.find("PK (ACX): ORA-02437: cannot validate"), worst);
}

}  // namespace
}  // namespace kestrel
