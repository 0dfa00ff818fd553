// Create Tables and the Migrate preamble on the test double.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/TextUtil.h"
#include "support/TestContext.h"
#include "tables/CreateTables.h"
#include "tables/MigratePreamble.h"
#include "tables/TableScript.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;

class CreateTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { t.OpenOracle(); }
  std::vector<std::string> CreateStatements() const { return t.oracle.StatementsContaining("CREATE TABLE"); }
  TestContext t;
};

TEST_F(CreateTablesTest, EveryTableDroppedAndCreatedUpperCasedTheLastToo) {
  // Rows out of order: the step visits them by table and column number.
  t.WriteStructuresSnapshot({{"tB", 1, "acFlag", "char", "1", "", "'n'", "T"},
                             {"tA", 2, "anQty", "number", "19", "6", "", ""},
                             {"tA", 1, " acName ", " varchar2", "30", "", " ' ' ", ""}});
  CreateTablesStep(t.ctx);

  EXPECT_THAT(t.oracle.Statements(),
              ElementsAre(UpperAscii(TableDropBlock("tA")),
                          "CREATE TABLE TA (ACNAME VARCHAR2(30 CHAR) DEFAULT ' ',\r\nANQTY NUMBER(19,6))",
                          UpperAscii(TableDropBlock("tB")), "CREATE TABLE TB (ACFLAG CHAR(1 CHAR) DEFAULT 'N')"));
  EXPECT_EQ(t.oracle.Count("TA"), 0);
  EXPECT_TRUE(t.ErrorEntries().empty());
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCreateTablesDone.Checked());
  EXPECT_FALSE(t.ctx.sb.Visible);
  EXPECT_THAT(t.LogLines(),
              ElementsAre(kSeparatorLine, "Create Tables Start at: 05.06.2024 07:08:09", kSeparatorLine,
                          kSeparatorLine, "Create Tables Finish at: 05.06.2024 07:08:09", kSeparatorLine));
}

TEST_F(CreateTablesTest, ExistingTableIsReplacedEmpty) {
  t.oracle.Sql("create table TA (old integer); insert into TA values (1)");
  t.WriteStructuresSnapshot({{"tA", 1, "acName", "varchar2", "3", "", "", ""}});
  CreateTablesStep(t.ctx);
  EXPECT_EQ(t.oracle.Count("TA"), 0);
  EXPECT_THAT(t.oracle.Rows("select name from pragma_table_info('TA')"), ElementsAre(Row{"ACNAME"}));
}

TEST_F(CreateTablesTest, ProgressOnEachTableChangeAndFailedTableDoesNotStopTheNext) {
  std::vector<Row> rows;
  auto add = [&](const std::string& table, int columns, const std::string& type) {
    for (int i = 1; i <= columns; ++i)
      rows.push_back({table, i, "anC" + std::to_string(i), type, "10", "0", "", ""});
  };
  add("tA", 3, "number");
  add("tB", 5, "nvarchar2");  // outside the type table: no type
  add("tC", 2, "number");
  t.WriteStructuresSnapshot(rows);
  t.oracle.FailWhen("CREATE TABLE TB", "ORA-00902: invalid datatype", 902);
  CreateTablesStep(t.ctx);

  std::vector<std::string> counts;
  std::vector<int> positions;
  for (const StatusBar& sb : t.ui.Repaints(UiPart::StatusBar)) {
    counts.push_back(sb.PanelCount);
    positions.push_back(sb.pb.Position);
  }
  // One repaint after each finished table (count), one on each new table (name).
  EXPECT_THAT(counts, ElementsAre("", "3", "3", "8", "8"));
  EXPECT_THAT(positions, ElementsAre(0, 3, 3, 8, 8));
  EXPECT_EQ(t.ctx.sb.pb.Max, 10);
  EXPECT_EQ(t.ctx.sb.pb.Position, 10);
  EXPECT_EQ(t.ui.Pumps().size(), 1u);

  ASSERT_EQ(t.ErrorEntries().size(), 1u);
  EXPECT_EQ(t.ErrorEntries()[0].message, "ORA-00902: invalid datatype");
  EXPECT_THAT(t.ErrorEntries()[0].statement, ::testing::StartsWith("CREATE TABLE TB (ANC1 ,\r\nANC2 ,"));
  EXPECT_TRUE(t.ctx.FScriptOK);  // the last statement succeeded
  EXPECT_THAT(CreateStatements(), ::testing::SizeIs(3));
  EXPECT_EQ(t.oracle.Count("TC"), 0);  // created after the failure
}

TEST_F(CreateTablesTest, EmptySnapshotRunsNothingButFinishes) {
  t.WriteStructuresSnapshot({});
  CreateTablesStep(t.ctx);
  EXPECT_TRUE(t.oracle.Statements().empty());
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCreateTablesDone.Checked());
  EXPECT_EQ(t.ctx.sb.pb.Position, t.ctx.sb.pb.Max);
  EXPECT_EQ(t.LogLines().size(), 6u);
}

TEST_F(CreateTablesTest, MissingSnapshotEndsTheStepWithTheBarShown) {
  EXPECT_THROW(CreateTablesStep(t.ctx), std::runtime_error);
  EXPECT_TRUE(t.ctx.sb.Visible);
  EXPECT_FALSE(t.ctx.form.cbMigrateTablesCreateTablesDone.Checked());
  EXPECT_EQ(t.LogLines().size(), 3u);  // Start only
}

TEST(MigratePreambleTest, SchemaOwnerBecomesTheCurrentSchemaOnce) {
  TestContext t;
  t.OpenOracle();
  t.ctx.form.eORADatabaseName.SetText("Mirotek55");
  MigratePreamble(t.ctx);
  MigratePreamble(t.ctx);
  EXPECT_THAT(t.oracle.Statements(), ElementsAre("ALTER SESSION SET CURRENT_SCHEMA = Mirotek55"));
}

}  // namespace
}  // namespace kestrel
