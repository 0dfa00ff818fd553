// The console lines of a Copy Rows run, as an unattended run prints them: their shape, not their
// timing (a line at every progress point here).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "db/TextUtil.h"
#include "shell/ConsoleProgress.h"
#include "support/TestContext.h"
#include "tables/CopyRows.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

TEST(CopyRowsProgressTest, StepTablesAndProgressLines) {
  TestContext t;
  t.OpenOracle();
  t.OpenSqlServer();
  FakeTable rows{{"anNo"}, {}};
  for (int i = 1; i <= 12; ++i) rows.rows.push_back({i});
  t.sqlServer.CreateTable("tA", rows);
  t.sqlServer.CreateTable("tB", FakeTable{{"anNo"}, {{1}}});
  t.oracle.Sql("create table tA (anNo integer)");
  t.oracle.Sql("create table tB (anNo integer)");
  t.WriteSnapshot("MigrateTables.vtd", {{"TableName"}, {{"tA"}, {"tB"}}});

  std::ostringstream out;
  ConsoleProgress console(out, t.ctx.sb, std::chrono::milliseconds(0));
  t.ctx.FLog.OnStep = [&](const StepRecord& step) { console.Step(step); };
  t.ctx.relay.OnDrawn = [&](bool) { console.Repainted(); };
  CopyRowsStep(t.ctx);

  const std::string time = "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]";
  const std::string duration = "[0-9]+:[0-5][0-9]:[0-5][0-9]";
  // tA's progress points come every 5 rows; tB's single row reaches none.
  EXPECT_THAT(
      SplitLines(out.str()),
      ElementsAre(MatchesRegex(time + " Copy Rows started"),
                  MatchesRegex(time + " Copy Rows tA: 5 of 12 rows, [0-9]+ rows/s, " + duration + " left"),
                  MatchesRegex(time + " Copy Rows tA: 10 of 12 rows, [0-9]+ rows/s, " + duration + " left"),
                  MatchesRegex(time + " Copy Rows tA: 12 rows in " + duration + ", [0-9]+ rows/s"),
                  MatchesRegex(time + " Copy Rows tB: 1 rows in " + duration + ", [0-9]+ rows/s"),
                  MatchesRegex(time + " Copy Rows finished in " + duration)));
}

TEST(CopyRowsProgressTest, GeneratedTableLineTellsTheNumbersGenerated) {
  TestContext t;
  t.OpenOracle();
  t.OpenSqlServer();
  t.oracle.Sql("create table tRX_SysNo (anNo integer)");
  t.WriteTablesSnapshot({"tRX_SysNo"});

  std::ostringstream out;
  ConsoleProgress console(out, t.ctx.sb, std::chrono::hours(1));
  console.FollowAccount(&t.ctx.account);
  t.ctx.FLog.OnStep = [&](const StepRecord& step) { console.Step(step); };
  t.ctx.relay.OnDrawn = [&](bool) { console.Repainted(); };
  CopyRowsStep(t.ctx);

  EXPECT_EQ(t.ctx.sb.PanelCount, "0");  // the status bar keeps its 0 for this table
  EXPECT_THAT(out.str(), ::testing::ContainsRegex("Copy Rows tRX_SysNo: 32760 rows in "));
}

}  // namespace
}  // namespace kestrel
