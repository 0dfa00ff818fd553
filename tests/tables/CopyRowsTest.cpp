// Copy Rows on the test double.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TestContext.h"
#include "tables/CopyRows.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;

class CopyRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.OpenOracle();
    t.OpenSqlServer();
  }
  void Tables(const std::vector<std::string>& names) { t.WriteTablesSnapshot(names); }
  // PanelCount at every PumpMessages.
  std::vector<std::string> PumpedCounts() const {
    std::vector<std::string> out;
    for (const StatusBar& sb : t.ui.Pumps()) out.push_back(sb.PanelCount);
    return out;
  }
  TestContext t;
};

TEST_F(CopyRowsTest, IntegersClampedToNineDigitsOnlyForThe32BitType) {
  t.sqlServer.CreateTable(
      "tA",
      {{"anNo", {"anInt", FieldType::Integer}, {"anBig", FieldType::LargeInt}, {"anDec", FieldType::Decimal}},
       {{1, 999999999, int64_t{1000000000}, Decimal{"1000000000.5"}},
        {2, 1000000000, int64_t{-1000000000}, Decimal{"-0.25"}},
        {3, -999999999, int64_t{0}, Variant()},
        {4, -1000000000, Variant(), Decimal{"1"}},
        {5, Variant(), int64_t{5}, Decimal{"2"}}}});
  t.oracle.Sql("create table tA (anNo integer, anInt integer, anBig integer, anDec numeric)");
  Tables({"tA"});
  CopyRowsStep(t.ctx);

  EXPECT_EQ(t.oracle.Rows("select anNo, anInt, anBig from tA order by anNo"),
            (std::vector<Row>{{int64_t{1}, int64_t{999999999}, int64_t{1000000000}},
                              {int64_t{2}, int64_t{999999999}, int64_t{-1000000000}},
                              {int64_t{3}, int64_t{-999999999}, int64_t{0}},
                              {int64_t{4}, int64_t{-999999999}, Variant()},
                              {int64_t{5}, Variant(), int64_t{5}}}));
  EXPECT_EQ(t.ctx.account.Tables().at(0).valuesClamped, 2);  // counted, not only done
  // Decimals reach the insert as exact text, never through a double.
  std::vector<Variant> decimals;
  for (const FakeCall& c : t.oracle.Executions())
    if (c.sql.rfind("insert", 0) == 0) decimals.push_back(c.params.back());
  EXPECT_THAT(decimals, ElementsAre(Variant(Decimal{"1000000000.5"}), Variant(Decimal{"-0.25"}), Variant(),
                                    Variant(Decimal{"1"}), Variant(Decimal{"2"})));
}

TEST_F(CopyRowsTest, SqlStepTextBecomesPlSqlUpToKey9999999) {
  t.sqlServer.CreateTable("tRX_SQLiStep", {{{"acKey", FieldType::String, 8}, {"acSQLExp", FieldType::Memo}},
                                           {{"0000001", "a"},
                                            {"9999999", "b"},
                                            {"", "c"},
                                            {"A1", "d"},
                                            {"99999990", "e"},
                                            {"\xC3\x84"
                                             "1",
                                             "f"}}});
  t.oracle.Sql("create table tRX_SQLiStep (acKey varchar(8), acSQLExp text)");
  Tables({"TRX_SQLISTEP"});  // names match in any letter case
  CopyRowsStep(t.ctx);
  EXPECT_EQ(t.oracle.Rows("select acSQLExp from tRX_SQLiStep order by rowid"),
            (std::vector<Row>{{"PL/SQL"}, {"PL/SQL"}, {"PL/SQL"}, {"d"}, {"e"}, {"f"}}));
}

TEST_F(CopyRowsTest, SqlStepRuleOnlyForMemoSource) {
  t.sqlServer.CreateTable(
      "tRX_SQLiStep",
      {{{"acKey", FieldType::String, 8}, {"acSQLExp", FieldType::String, 100}}, {{"0000001", "a"}}});
  t.oracle.Sql("create table tRX_SQLiStep (acKey varchar(8), acSQLExp text)");
  Tables({"tRX_SQLiStep"});
  CopyRowsStep(t.ctx);
  EXPECT_EQ(t.oracle.Rows("select acSQLExp from tRX_SQLiStep"), (std::vector<Row>{{"a"}}));
}

TEST_F(CopyRowsTest, SysNoIsGeneratedNotCopied) {
  t.sqlServer.CreateTable("tRX_SysNo", {{{"anNo", FieldType::Integer}}, {{7}}});
  t.oracle.Sql(
      "create table tRX_SysNo (anNo integer, acNote varchar(10)); insert into tRX_SysNo values (99, 'x')");
  Tables({"tRX_SysNo"});
  CopyRowsStep(t.ctx);

  EXPECT_EQ(t.oracle.Rows(
                "select count(*), min(anNo), max(anNo), count(distinct anNo), count(acNote) from tRX_SysNo"),
            (std::vector<Row>{{int64_t{32760}, int64_t{1}, int64_t{32760}, int64_t{32760}, int64_t{0}}}));
  EXPECT_TRUE(t.sqlServer.Statements().empty() ||
              t.sqlServer.StatementsContaining("tRX_SysNo").empty());  // the source is not read
  const std::vector<std::string> pumped = PumpedCounts();
  ASSERT_EQ(pumped.size(), 50u);
  EXPECT_EQ(pumped.front(), "655");
  EXPECT_EQ(pumped[1], "1310");
  EXPECT_EQ(pumped.back(), "32750");
  EXPECT_EQ(t.ctx.sb.PanelCount, "0");
  EXPECT_TRUE(t.ErrorEntries().empty());
}

// The numbers go in arrays: a refused number is logged when its array is sent and the others go in.
TEST_F(CopyRowsTest, SysNoRefusedNumberIsLoggedAndTheOthersGenerated) {
  t.oracle.Sql("create table tRX_SysNo (anNo integer)");
  t.oracle.FailWhenParam(Variant(int64_t{1000}), "ORA-01400: cannot insert NULL", 1400);
  Tables({"tRX_SysNo"});
  CopyRowsStep(t.ctx);

  EXPECT_EQ(
      t.oracle.Rows("select count(*), max(anNo), count(case when anNo = 1000 then 1 end) from tRX_SysNo"),
      (std::vector<Row>{{int64_t{32759}, int64_t{32760}, int64_t{0}}}));
  EXPECT_THAT(t.ErrorEntries(), ElementsAre(LoggedError{"select T.*,T.RowID from tRX_SysNo T\r\n",
                                                        "ORA-01400: cannot insert NULL"}));
  EXPECT_THAT(t.LogLines(), ::testing::Not(::testing::Contains("Operation aborted")));
  EXPECT_FALSE(t.ctx.FScriptOK);
}

TEST_F(CopyRowsTest, RejectedRowIsLoggedAndTheOthersCopied) {
  t.sqlServer.CreateTable("tA", {{{"acName", FieldType::String, 10}}, {{"one"}, {"bad"}, {"three"}}});
  t.oracle.Sql("create table tA (acName varchar(10))");
  t.oracle.FailWhenParam(Variant("bad"), "ORA-12899: value too large for column", 12899);
  Tables({"tA"});
  CopyRowsStep(t.ctx);

  EXPECT_EQ(t.oracle.Rows("select acName from tA order by rowid"), (std::vector<Row>{{"one"}, {"three"}}));
  EXPECT_THAT(t.ErrorEntries(), ElementsAre(LoggedError{"select T.*,T.RowID from tA T\r\n",
                                                        "ORA-12899: value too large for column"}));
  EXPECT_EQ(t.ctx.sb.PanelCount, "3");
  EXPECT_FALSE(t.oracle.InTransaction());
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCopyRowsDone.Checked());
}

TEST_F(CopyRowsTest, RowWhoseFieldCannotBeSetIsLoggedNotDropped) {
  // The PL/SQL rule reads acKey, which this source lacks: the assignment fails before the post.
  t.sqlServer.CreateTable("tRX_SQLiStep",
                          {{{"anNo", FieldType::Integer}, {"acSQLExp", FieldType::Memo}}, {{1, "a"}}});
  t.oracle.Sql("create table tRX_SQLiStep (anNo integer, acSQLExp text)");
  Tables({"tRX_SQLiStep"});
  CopyRowsStep(t.ctx);

  EXPECT_EQ(t.oracle.Count("tRX_SQLiStep"), 0);
  EXPECT_THAT(t.ErrorEntries(),
              ElementsAre(LoggedError{"select T.*,T.RowID from tRX_SQLiStep T\r\n",
                                      "Table tRX_SQLiStep, column acSQLExp: Field 'acKey' not found"}));
  EXPECT_FALSE(t.ctx.FScriptOK);
  EXPECT_EQ(t.ctx.account.Tables().at(0).rowsRefused, 1);  // and the count agrees: none expected
}

TEST_F(CopyRowsTest, TableMissingOnEitherSideIsSkipped) {
  t.sqlServer.CreateTable("tOnlySource", {{"acA"}, {{"x"}}});
  t.oracle.Sql("create table tOnlyTarget (acA text); insert into tOnlyTarget values ('old')");
  t.sqlServer.CreateTable("tBoth", {{"acA"}, {{"y"}}});
  t.oracle.Sql("create table tBoth (acA text)");
  Tables({"tOnlySource", "tOnlyTarget", "tBoth"});
  CopyRowsStep(t.ctx);

  EXPECT_THAT(t.ErrorEntries(),
              ElementsAre(LoggedError{"delete from tOnlySource", "ORA-00942: table or view does not exist"}));
  // Each table handler writes the message as one line.
  EXPECT_THAT(t.LogLines(), ::testing::Contains("ORA-00942: table or view does not exist"));
  EXPECT_THAT(t.LogLines(), ::testing::Contains("Invalid object name 'tOnlyTarget'."));
  EXPECT_EQ(t.oracle.Count("tOnlyTarget"), 0);  // emptied: the delete ran and was committed
  EXPECT_EQ(t.oracle.Rows("select acA from tBoth"), (std::vector<Row>{{"y"}}));
  EXPECT_EQ(t.ctx.sb.pb.Position, 3);
}

TEST_F(CopyRowsTest, ProgressStepIsAFiftiethAtLeastFive) {
  struct Case {
    int rows;
    std::size_t pumps;
    const char* first;
  };
  for (const Case c :
       {Case{7, 1, "5"}, Case{299, 59, "5"}, Case{300, 50, "6"}, Case{1000, 50, "20"}, Case{0, 0, ""}}) {
    TestContext u;
    u.OpenOracle();
    u.OpenSqlServer();
    FakeTable source{{{"anNo", FieldType::Integer}}, {}};
    for (int i = 0; i < c.rows; ++i) source.rows.push_back({i});
    u.sqlServer.CreateTable("tA", source);
    u.oracle.Sql("create table tA (anNo integer)");
    u.WriteSnapshot("MigrateTables.vtd", {{"TableName"}, {{"tA"}}});
    CopyRowsStep(u.ctx);

    const std::vector<StatusBar> pumps = u.ui.Pumps();
    EXPECT_EQ(pumps.size(), c.pumps) << c.rows;
    if (!pumps.empty()) {
      EXPECT_EQ(pumps.front().PanelCount, c.first) << c.rows;
    }
    EXPECT_EQ(u.ctx.sb.PanelCount, std::to_string(c.rows));
    EXPECT_EQ(u.ctx.sb.pbDet.Max, c.rows);
    EXPECT_EQ(u.ctx.sb.pbDet.Position, c.rows);
    EXPECT_EQ(u.oracle.Count("tA"), c.rows);
  }
}

}  // namespace
}  // namespace kestrel
