// The console lines of a Copy Rows run, as an unattended run prints them: their shape, not their
// timing (a line at every progress point here).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "base/TextUtil.h"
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

// A step without a table's bar (several sessions, indexes) tells its status bar every interval
// when it has moved on; a statement that keeps the run waiting tells it every ten seconds.
TEST(CopyRowsProgressTest, StepsWithoutATablesBarAndLongStatementsAreNeverSilent) {
  using namespace std::chrono_literals;
  StatusBar sb;
  sb.DetailVisible = false;
  std::chrono::steady_clock::time_point now{};
  std::ostringstream out;
  ConsoleProgress console(out, sb, 5s, TestClock, [&now] { return now; });
  StepRecord copy;
  copy.label = "Copy Rows";
  console.Step(copy);
  sb.pb.Reset(0, 1000);
  sb.PanelObject = "tBig, tOther";
  sb.PanelCount = "0";
  console.Repainted();  // before the interval: nothing
  now += 5s;
  sb.pb.Position = 250;
  sb.PanelCount = "45000";
  console.Repainted();
  now += 1s;
  sb.pb.Position = 300;
  console.Repainted();  // within the interval
  now += 5s;
  console.Repainted();
  now += 5s;
  console.Repainted();  // nothing moved
  copy.finished = true;
  console.Step(copy);

  StepRecord validation;
  validation.label = "Validation";
  console.Step(validation);
  for (long long s : {1, 9, 10, 15, 20, 2, 10})
    console.Waiting("begin dbms_stats.gather_schema_stats('S'); end;", s);
  sb.PanelObject = "IX_1";
  sb.PanelCount = "";
  sb.pb.Position = 0;
  now += 1h;
  console.Repainted();  // after the wait, the step's own line again
  validation.finished = true;
  console.Step(validation);

  EXPECT_EQ(SplitLines(out.str()),
            (std::vector<std::string>{
                "07:08:09 Copy Rows started",
                "07:08:09 Copy Rows: 45000 rows, 25%, 9000 rows/s, 0:00:15 left; under way: tBig, tOther",
                "07:08:09 Copy Rows: 45000 rows, 30%, 4091 rows/s, 0:00:26 left; under way: tBig, tOther",
                "07:08:09 Copy Rows finished in 0:00:00",
                "07:08:09 Validation started",
                "07:08:09 waiting on Oracle: begin dbms_stats.gather_schema_stats('S'); end;, 10 s",
                "07:08:09 waiting on Oracle: begin dbms_stats.gather_schema_stats('S'); end;, 20 s",
                "07:08:09 waiting on Oracle: begin dbms_stats.gather_schema_stats('S'); end;, 10 s",
                "07:08:09 Validation: IX_1",
                "07:08:09 Validation finished in 0:00:00",
            }));
}

}  // namespace
}  // namespace kestrel
