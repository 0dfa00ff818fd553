// Create Indexes on the test double.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TestContext.h"
#include "tables/CreateIndexes.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;

class CreateIndexesTest : public ::testing::Test {
 protected:
  void SetUp() override { t.OpenOracle(); }
  TestContext t;
};

TEST_F(CreateIndexesTest, PrimaryKeyAfterItsFillUpBlockAndIndexesWithNlssort) {
  t.WriteIndexesSnapshot({{"tB", 1, "anX", "iB", "", "t"},
                          {"tA", 2, "acCode,anNo", "iA", "t", "T"},
                          {"tA", 1, " acCode,anNo ", "pA", "T", ""}});
  t.oracle.FailWhen("update tA set acCode", "ORA-00942: table or view does not exist", 942);
  CreateIndexesStep(t.ctx);

  EXPECT_THAT(t.oracle.Statements(),
              ElementsAre("begin\r\nupdate tA set acCode=' ' where acCode is null;\r\n"
                          "update tA set anNo=0 where anNo is null;\r\nend;",
                          "ALTER TABLE TA ADD CONSTRAINT PA PRIMARY KEY( ACCODE,ANNO )",
                          "CREATE UNIQUE INDEX IA ON TA (NLSSORT(ACCODE,'NLS_SORT=BINARY_CI'),ANNO)",
                          "CREATE INDEX IB ON TB (ANX)"));
  // The failed block is logged and the key statement still runs.
  ASSERT_EQ(t.ErrorEntries().size(), 1u);
  EXPECT_EQ(t.ErrorEntries()[0].message, "ORA-00942: table or view does not exist");
  EXPECT_EQ(t.ctx.sb.PanelObject, "tB");
  EXPECT_EQ(t.ctx.sb.PanelCount, "iB");
  EXPECT_FALSE(t.ctx.sb.Visible);
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCreateIndexesDone.Checked());
  EXPECT_THAT(t.LogLines(),
              ElementsAre(kSeparatorLine, "Create Indexes Start at: 05.06.2024 07:08:09", kSeparatorLine,
                          ::testing::_, ::testing::_, ::testing::_, ::testing::_, ::testing::_,
                          kSeparatorLine, "Create Indexes Finish at: 05.06.2024 07:08:09", kSeparatorLine));
}

TEST_F(CreateIndexesTest, ProgressOnEveryFifthRow) {
  std::vector<Row> rows;
  for (int i = 1; i <= 12; ++i) rows.push_back({"tA", i, "anA", "i" + std::to_string(i), "", ""});
  t.WriteIndexesSnapshot(rows);
  CreateIndexesStep(t.ctx);

  std::vector<int> positions;
  for (const StatusBar& sb : t.ui.Repaints(UiPart::Pb)) positions.push_back(sb.pb.Position);
  EXPECT_THAT(positions, ElementsAre(5, 10, 12));
  EXPECT_EQ(t.ui.Pumps().size(), 2u);
  EXPECT_EQ(t.ctx.sb.pb.Max, 12);
}

TEST_F(CreateIndexesTest, EmptySnapshotRunsNothingButFinishes) {
  t.WriteIndexesSnapshot({});
  CreateIndexesStep(t.ctx);
  EXPECT_TRUE(t.oracle.Statements().empty());
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCreateIndexesDone.Checked());
  EXPECT_EQ(t.ctx.sb.pb.Position, t.ctx.sb.pb.Max);
  EXPECT_EQ(t.LogLines().size(), 6u);
}

}  // namespace
}  // namespace kestrel
