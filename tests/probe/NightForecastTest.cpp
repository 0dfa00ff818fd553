// The night's arithmetic: durations as the console words them, a table's rows costed by their
// width, and Copy Rows played out over its sessions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "probe/NightForecast.h"

namespace kestrel {
namespace {

TEST(NightForecastTest, DurationsAreWordedToTheNearestUnit) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "0 s"},
      {-3, "0 s"},
      {std::numeric_limits<double>::quiet_NaN(), "0 s"},
      {44.6, "45 s"},
      {59.4, "59 s"},
      {59.6, "1 min"},
      {12 * 60 + 20, "12 min"},
      {3599, "1 h 00 min"},
      {3 * 3600 + 5 * 60, "3 h 05 min"},
      {3 * 3600 + 40 * 60 + 29, "3 h 40 min"},
      {27 * 3600 + 30 * 60, "27 h 30 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

TEST(NightForecastTest, TheTotalLineNamesEachStepAndTheSessions) {
  NightForecast n;
  n.copyRows = 3 * 3600 + 5 * 60;
  n.createIndexes = 20 * 60;
  n.createRIs = 10 * 60;
  n.createTables = 15;
  EXPECT_EQ(
      NightTotalLine(n, 4),
      "Night foreseen: 3 h 35 min (Copy Rows 3 h 05 min over 4 sessions, Create Indexes 20 min, Create RIs "
      "10 min, Create Tables 15 s)");
  EXPECT_EQ(NightTotalLine(NightForecast{}, 1),
            "Night foreseen: 0 s (Copy Rows 0 s over 1 session, Create Indexes 0 s, Create RIs 0 s, Create "
            "Tables 0 s)");
}

TEST(NightForecastTest, ARowWeighsItsValuesBytes) {
  const Row row{Variant(),
                Variant(int64_t{42}),
                Variant("abc"),
                Variant(Bytes{"12345"}),
                Variant(DateTime{2024, 6, 5}),
                Variant(Decimal{"123456789012.5"})};
  EXPECT_EQ(RowWidth(row), 1 + 8 + 3 + 5 + 8 + 8);
}

TEST(NightForecastTest, ARowsCostIsFittedPerRowAndPerByteToTheTablesOwnTimes) {
  const struct {
    const char* what;
    std::vector<MeasuredRate> tables;
    double perRow, perByte;
  } cases[] = {
      {"each row costs the same, whatever its width", {{1000, 1e5, 0.1}, {1000, 5e5, 0.1}}, 1e-4, 0},
      {"each byte costs the same", {{1000, 1e5, 0.1}, {1000, 5e5, 0.5}}, 0, 1e-6},
      {"a part of each", {{1000, 1e5, 0.2}, {1000, 5e5, 0.6}, {500, 2e5, 0.25}}, 1e-4, 1e-6},
      {"one width cannot tell the parts apart: per byte", {{1000, 1e5, 0.2}, {2000, 2e5, 0.4}}, 0, 2e-6},
      {"wider rows faster: per row alone", {{1000, 1e5, 0.2}, {1000, 5e5, 0.1}}, 1.5e-4, 0},
      {"nothing measured", {}, 0, 0},
  };
  for (const auto& c : cases) {
    const RowCost cost = FitRowCost(c.tables);
    EXPECT_NEAR(cost.perRow, c.perRow, 1e-12) << c.what;
    EXPECT_NEAR(cost.perByte, c.perByte, 1e-15) << c.what;
  }
}

// A byte costs 1e-5 s written and 2.5e-6 s read on one session, nothing of its own; `speedup`
// times one session's rate on `sessions` together. No round trip, so the sums come out exact.
NightRates Rates(int sessions, double speedup, RowCost insert = {0, 1e-5}) {
  NightRates r;
  r.sessions = sessions;
  r.insertCost = insert;
  r.readCost = {0, 2.5e-6};
  r.insertOne = {1000, 100000, 1};
  r.readOne = {1000, 400000, 1};
  r.insertAll = {static_cast<int64_t>(1000 * speedup), 100000 * speedup, 1};
  r.readAll = {static_cast<int64_t>(1000 * speedup), 400000 * speedup, 1};
  return r;
}

NightTable Table(const std::string& name, int64_t rows, double width, int parts = 1, bool generated = false) {
  NightTable t;
  t.name = name;
  t.rows = rows;
  t.width = width;
  t.parts = parts;
  t.generated = generated;
  return t;
}

TEST(NightForecastTest, ATablesRowsCostByTheirWidthAndAGeneratedTableIsNotRead) {
  // A byte costs 1e-5 + 2.5e-6 s on one session: 1.25e-5 s; with 1e-4 s a row written besides.
  const struct {
    NightTable table;
    RowCost insert;
    double seconds;
  } cases[] = {
      {Table("tNarrow", 10000, 100), {0, 1e-5}, 12.5},
      {Table("tWide", 10000, 200), {0, 1e-5}, 25},
      {Table("tRX_SysNo", 32760, 8, 1, true), {0, 1e-5}, 32760 * 8 / 100000.0},
      {Table("tEmpty", 0, 0), {0, 1e-5}, 0},
      {Table("tNarrow", 10000, 100), {1e-4, 1e-5}, 12.5 + 1},
      {Table("tRX_SysNo", 32760, 8, 1, true), {1e-4, 1e-5}, 32760 * (1e-4 + 8e-5)},
  };
  for (const auto& c : cases) {
    const NightForecast n = ForeseeNight(Rates(1, 1, c.insert), {c.table});
    EXPECT_NEAR(n.copyRows, c.seconds, 1e-9) << c.table.name;
    ASSERT_EQ(n.tables.size(), 1u);
    EXPECT_NEAR(n.tables[0].copySeconds, c.seconds, 1e-9) << c.table.name;
  }
}

TEST(NightForecastTest, CopyRowsIsPlayedOutOverItsSessions) {
  // Each table below takes 10 s on one session alone (8000 rows of 100 bytes).
  const NightTable whole = Table("t", 8000, 100);
  const NightTable inFour = Table("tBig", 8000, 100, 4);
  const struct {
    const char* what;
    int sessions;
    double speedup;
    std::vector<NightTable> tables;
    double seconds;
  } cases[] = {
      {"one table, one session", 1, 1, {whole}, 10},
      {"a table in four parts, sessions that scale", 4, 4, {inFour}, 2.5},
      {"a table in four parts, sessions that reach twice one", 4, 2, {inFour}, 5},
      {"one whole table runs at one session's rate", 4, 2, {whole}, 10},
      {"two tables, sessions that reach twice one", 4, 2, {whole, whole}, 10},
      {"four tables, sessions that reach twice one", 4, 2, {whole, whole, whole, whole}, 20},
      {"five tables on four sessions that scale", 4, 4, {whole, whole, whole, whole, whole}, 20},
      // Measured slower together than one alone: no more than one session's rate each, then less.
      {"two tables on sessions that hinder each other", 2, 0.5, {whole, whole}, 40},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ForeseeNight(Rates(c.sessions, c.speedup), c.tables).copyRows, c.seconds, 1e-6) << c.what;
  }
  // The largest goes first, and the table lines follow that order.
  const NightForecast n = ForeseeNight(Rates(2, 2), {Table("tSmall", 800, 100), Table("tLarge", 8000, 100)});
  ASSERT_EQ(n.tables.size(), 2u);
  EXPECT_EQ(n.tables[0].name, "tLarge");
  EXPECT_NEAR(n.tables[0].copySeconds, 10, 1e-6);
  EXPECT_NEAR(n.tables[1].copySeconds, 1, 1e-6);
  EXPECT_NEAR(n.copyRows, 10, 1e-6);
  EXPECT_EQ(NightTableLines(n, 1),
            std::vector<std::string>{
                "tLarge: 8000 rows of 100 bytes, Copy Rows 10 s, its indexes and foreign keys 0 s"});
}

TEST(NightForecastTest, IndexesAndForeignKeysCostByTheirTablesRows) {
  NightRates r = Rates(1, 1);
  r.indexSecondsPerMillion = 10;
  r.roundTrip = 0.5;
  r.createTablesSeconds = 3;
  NightTable t = Table("tBig", 2000000, 0);
  t.indexes = 3;
  t.foreignKeys = 1;
  const NightForecast n = ForeseeNight(r, {t, Table("tNone", 10, 0)});
  EXPECT_NEAR(n.createIndexes, 3 * (20 + 0.5), 1e-9);
  EXPECT_NEAR(n.createRIs, 20 + 0.5, 1e-9);
  EXPECT_NEAR(n.tables[0].indexSeconds, 4 * 20.5, 1e-9);
  // Each table (or part) costs its round trips besides its rows.
  EXPECT_NEAR(n.copyRows, 2 * kTableRoundTrips * 0.5, 1e-9);
  EXPECT_NEAR(n.Whole(), n.copyRows + n.createIndexes + n.createRIs + 3, 1e-9);
}

TEST(NightForecastTest, RatesWithoutRowsForeseeNothing) {
  NightRates r = Rates(4, 2);
  EXPECT_EQ(NightUnforeseen(r), "");
  r.insertAll = {};
  EXPECT_EQ(NightUnforeseen(r), "no row was written in the time measured");
  r = Rates(4, 2);
  r.readOne.seconds = 0;
  EXPECT_EQ(NightUnforeseen(r), "no row was read from the source in the time measured");
  r = Rates(4, 2);
  r.readCost = {};
  EXPECT_EQ(NightUnforeseen(r), "no table's own time was measured");
}

}  // namespace
}  // namespace kestrel
