// The keys of a table larger than the check's in-memory limit: spilled to temporary files, with
// the findings of the run that had memory enough.
#include <gtest/gtest.h>

#include "check/CheckScan.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

TEST(CheckMemoryBound, KeysBeyondTheLimitSpillAndFindTheSame) {
  TestContext t;
  t.WriteTablesSnapshot({"tP", "tC"});
  t.WriteStructuresSnapshot({{"tC", 1, "anId", "number", "9", "0", "", ""},
                             {"tC", 2, "acCode", "varchar2", "20", "", "", ""},
                             {"tC", 3, "anParent", "number", "9", "0", "", ""},
                             {"tP", 1, "anId", "number", "9", "0", "", ""}});
  t.WriteIndexesSnapshot({{"tC", 1, "anId", "pkC", "T", "T"},
                          {"tC", 2, "acCode", "ixCode", "", "T"},
                          {"tP", 1, "anId", "pkP", "T", "T"}});
  t.WriteRIsSnapshot({{"tC", "anParent", 1, 1, "tP", "anId", "", ""}});
  // 30000 children; every 997th code repeats in another letter case, every 1009th parent is missing.
  FakeTable children{
      {{"anId", FieldType::Integer}, {"acCode", FieldType::String, 20}, {"anParent", FieldType::Integer}},
      {}};
  FakeTable parents{{{"anId", FieldType::Integer}}, {}};
  for (int i = 1; i <= 30000; ++i) {
    const std::string code = i % 997 == 0 ? "CODE " + std::to_string(i - 1) : "code " + std::to_string(i);
    children.rows.push_back({i, code, i % 5000 + 1});
  }
  for (int i = 1; i <= 5000; ++i)
    if (i % 1009 != 0) parents.rows.push_back({i});
  t.sqlServer.CreateTable("tC", children);
  t.sqlServer.CreateTable("tP", parents);
  t.OpenSqlServer();

  CheckOptions roomy;
  roomy.schema = "S";
  CheckOptions tight = roomy;
  tight.keyMemoryLimit = 32 * 1024;
  const CheckResult expected = ScanSource(t.ctx, roomy);
  const CheckResult bounded = ScanSource(t.ctx, tight);

  EXPECT_EQ(expected.spilledRuns, 0u);
  EXPECT_GT(bounded.spilledRuns, 20u);
  ASSERT_EQ(expected.tables.size(), 2u);
  ASSERT_EQ(bounded.tables.size(), 2u);
  EXPECT_EQ(expected.KeysFailing(), 1);
  EXPECT_EQ(expected.ForeignKeysFailing(), 1);
  const TableResult& c = expected.tables[0];  // tC: the snapshot is read in name order
  ASSERT_EQ(c.findings.size(), 2u);
  EXPECT_EQ(c.findings[0].kind, FindingKind::DuplicateKey);
  EXPECT_EQ(c.findings[0].rows, 2 * 30);  // "CODE 996" meets "code 996" under BINARY_CI, 30 times
  EXPECT_EQ(c.findings[1].kind, FindingKind::OrphanRows);
  EXPECT_EQ(c.findings[1].rows, 4 * 6);  // parents 1009, 2018, 3027, 4036: six children each
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(bounded.tables[i].findings.size(), expected.tables[i].findings.size());
    for (size_t f = 0; f < expected.tables[i].findings.size(); ++f) {
      EXPECT_EQ(bounded.tables[i].findings[f].rows, expected.tables[i].findings[f].rows);
      EXPECT_EQ(bounded.tables[i].findings[f].error, expected.tables[i].findings[f].error);
    }
  }
}

}  // namespace
}  // namespace kestrel
