// The order and the key ranges of a copy over several sessions, on the test double's SQL Server;
// and the setting that asks for it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>

#include "shell/CopySessionsSetting.h"
#include "shell/IniFile.h"
#include "support/TestContext.h"
#include "tables/CopyPlan.h"

namespace kestrel {
namespace {

// Each test starts with the test double's SQL Server connection open; the helpers below write the
// index snapshot, plan a copy and read back the rows of one range, all on that same context.
class CopyPlanTest : public testing::Test {
 protected:
  void SetUp() override { t.OpenSqlServer(); }

  // The index snapshot with one primary key per entry of `keys` (table, "col,col").
  void WriteKeys(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::vector<Row> rows;
    // Each entry becomes an index row at position 1 whose name is "PK_" followed by the table
    // name, with the columns passed as one text.
    for (const auto& [table, fields] : keys) rows.push_back({table, 1, fields, "PK_" + table, "T", "T"});
    // Every snapshot also holds an index of another table that is not a primary key, so each plan
    // is made from a snapshot with more than the keys under test.
    rows.push_back({"tOther", 1, "anX", "IX_tOther", "F", "F"});
    t.WriteIndexesSnapshot(rows);
  }

  // The snapshot path is passed even when no test has written it; with the default minPartRows of
  // 10, a 20-row table can still be planned in parts.
  std::vector<PlannedTable> Plan(const std::vector<std::string>& tables, int sessions, int minPartRows = 10) {
    return PlanCopy(t.ctx.mscSQL, tables, t.PathOf("MigrateTableIndexes.vtd"), sessions, minPartRows);
  }

  // The anId of every row the range's source query reads.
  std::vector<int64_t> IdsOf(const std::string& table, const CopyRange& range) {
    // The range's where clause and its parameters run on the same connection the planner used, so
    // the ids are the rows a session copying that range would read.
    auto rs = t.ctx.mscSQL.Conn()
                  .Prepare("select anId from " + table + " where " + range.where)
                  ->Query(range.params);
    std::vector<int64_t> ids;
    for (Row row; rs->Next(row);) ids.push_back(row[0].AsInteger());
    return ids;
  }

  TestContext t;
};

// One integer column anId, numbered from 1; for example, Rows(3) holds 1, 2 and 3.
FakeTable Rows(int count) {
  FakeTable table{{{"anId", FieldType::Integer}}, {}};
  for (int i = 1; i <= count; ++i) table.rows.push_back({i});
  return table;
}

// A minimum of 1000000 rows per part keeps every table whole. The expected order has tRX_SysNo at
// 32760 rows although it was never created, and tSmall before tMid because both hold 3 rows and
// tSmall is listed first.
TEST_F(CopyPlanTest, TablesGoOutLargestFirstEqualCountsInSnapshotOrderAndSysNoByItsGeneratedRows) {
  t.sqlServer.CreateTable("tSmall", Rows(3));
  t.sqlServer.CreateTable("tBig", Rows(40000));
  t.sqlServer.CreateTable("tMid", Rows(3));
  const std::vector<PlannedTable> plan =
      Plan({"tSmall", "tMissing", "tRX_SysNo", "tBig", "tMid"}, 4, 1000000);
  std::vector<std::pair<std::string, int64_t>> order;
  for (const PlannedTable& p : plan) order.emplace_back(p.name, p.rows);
  EXPECT_EQ(order, (std::vector<std::pair<std::string, int64_t>>{
                       {"tBig", 40000}, {"tRX_SysNo", 32760}, {"tSmall", 3}, {"tMid", 3}, {"tMissing", 0}}));
  for (const PlannedTable& p : plan) EXPECT_TRUE(p.parts.empty()) << p.name;
}

// A composite key whose first column repeats, and one key value held by many rows: the ranges
// hold every row exactly once, and the one between two equal bounds is empty.
TEST_F(CopyPlanTest, ALargeTableIsCutIntoKeyRangesThatHoldEveryRowOnce) {
  // 400 rows: anA=1 with anB 1 to 50, then 250 rows all keyed (2,1), then anA=3 with anB cycling
  // through b%7; anId only numbers the rows for counting.
  FakeTable big{{{"anA", FieldType::Integer}, {"anB", FieldType::Integer}, {"anId", FieldType::Integer}}, {}};
  int id = 0;
  for (int b = 1; b <= 50; ++b) big.rows.push_back({1, b, ++id});
  for (int i = 0; i < 250; ++i) big.rows.push_back({2, 1, ++id});
  for (int b = 1; b <= 100; ++b) big.rows.push_back({3, b % 7, ++id});
  t.sqlServer.CreateTable("tBig", big);
  t.sqlServer.CreateTable("tSmall", Rows(20));
  // The snapshot names the table TBIG and puts a blank after the comma, yet the test expects the
  // key to be used for tBig.
  WriteKeys({{"TBIG", "anA, anB"}, {"tSmall", "anId"}});

  // Four sessions give tBig four ranges, while tSmall's 20 rows stay whole.
  const std::vector<PlannedTable> plan = Plan({"tSmall", "tBig"}, 4);
  ASSERT_EQ(plan[0].name, "tBig");
  ASSERT_EQ(plan[0].parts.size(), 4u);
  EXPECT_TRUE(plan[1].parts.empty()) << "a table within its fair share is copied whole";
  std::map<int64_t, int> seen;
  bool emptyRange = false;
  for (const CopyRange& range : plan[0].parts) {
    const std::vector<int64_t> ids = IdsOf("tBig", range);
    emptyRange = emptyRange || ids.empty();
    for (int64_t i : ids) ++seen[i];
  }
  EXPECT_TRUE(emptyRange);
  // 400 distinct ids mean no row was lost; the next check, each count being 1, means none was read
  // twice.
  ASSERT_EQ(seen.size(), 400u);
  for (const auto& [rowId, times] : seen) EXPECT_EQ(times, 1) << "row " << rowId;
  // The lower bound is inclusive and the upper exclusive, compared on anA first and on anB only
  // where anA ties, so each bound takes three parameters.
  EXPECT_EQ(plan[0].parts[1].where,
            "((anA > ?) or (anA = ? and anB >= ?)) and ((anA < ?) or (anA = ? and anB < ?))");
}

TEST_F(CopyPlanTest, ATableWithoutAKeyOrWithANullInItsKeyIsCopiedWhole) {
  FakeTable withNull = Rows(300);
  // Row 8 becomes a single NULL in its anId key column.
  withNull.rows[7] = {Variant()};
  t.sqlServer.CreateTable("tNullKey", withNull);
  t.sqlServer.CreateTable("tNoKey", Rows(300));
  t.sqlServer.CreateTable("tSmall", Rows(5));
  // Only tNullKey gets a key; tNoKey has none. Both hold 300 rows, far above the part minimum, yet
  // both are expected whole.
  WriteKeys({{"tNullKey", "anId"}});
  for (const PlannedTable& p : Plan({"tNullKey", "tNoKey", "tSmall"}, 4))
    EXPECT_TRUE(p.parts.empty()) << p.name;
}

TEST(CopySessionsSetting, ReadFromMigrateWithItsDefaultAndOutOfRangeValuesRefusedNamingTheKey) {
  TempDir dir;
  const std::string path = dir.Path() + "site.ini";
  struct Case {
    std::optional<std::string> value;  // none: the key is absent
    std::optional<int> sessions;       // none: refused
  };
  // Absent gives 4, both ends of 1 to 32 are accepted and blanks around the number are dropped;
  // zero, 33, a negative value, words and an empty value are refused.
  for (const Case& c : std::vector<Case>{{std::nullopt, 4},
                                         {"1", 1},
                                         {"32", 32},
                                         {" 8 ", 8},
                                         {"0", std::nullopt},
                                         {"33", std::nullopt},
                                         {"-2", std::nullopt},
                                         {"four", std::nullopt},
                                         {"", std::nullopt}}) {
    // The file is rewritten for each case with CRLF lines; for the absent case only the section
    // header is written.
    std::ofstream(path) << "[Migrate]\r\n" << (c.value ? "CopySessions=" + *c.value + "\r\n" : "");
    const IniFile ini(path);
    if (c.sessions) {
      EXPECT_EQ(ReadCopySessions(ini), *c.sessions) << c.value.value_or("absent");
      continue;
    }
    try {
      ReadCopySessions(ini);
      // Reached only when a value meant to be refused was accepted; the failure names that value.
      ADD_FAILURE() << *c.value << " was taken";
    } catch (const SettingValueError& e) {
      EXPECT_THAT(e.what(), testing::HasSubstr("section [Migrate]: CopySessions="));
      EXPECT_THAT(e.what(), testing::HasSubstr("is not a whole number from 1 to 32"));
    }
  }
}

}  // namespace
}  // namespace kestrel
