// A statement run where the window's thread stays free: the window paints and tells what it waits
// on, the statement's answer (or error) comes back on the window's thread, and a stop met while
// waiting lets the statement answer before it is thrown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "shell/StatementWait.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using namespace std::chrono_literals;

const std::string kStats = "begin\r\n  dbms_stats.gather_schema_stats('MIROTEK55');\r\nend;";

TEST(StatementWaitTest, TheWindowPaintsAndTellsTheStatementWhileItRuns) {
  TestContext t;
  t.ctx.sb.PanelObject = "before";
  std::vector<std::pair<std::string, long long>> waits;
  t.ctx.OnWaiting = [&](const std::string& s, long long n) { waits.emplace_back(s, n); };
  const std::thread::id window = std::this_thread::get_id();
  std::thread::id ranOn;
  WaitForStatement(t.ctx, kStats, [&] {
    ranOn = std::this_thread::get_id();
    std::this_thread::sleep_for(1200ms);
  });
  EXPECT_NE(ranOn, window);
  const std::vector<StatusBar> pumps = t.ui.Pumps();
  ASSERT_FALSE(pumps.empty());
  EXPECT_EQ(pumps.front().PanelObject, "begin dbms_stats.gather_schema_stats('MIROTEK55'); end;");
  EXPECT_THAT(pumps.back().PanelCount, ::testing::StartsWith("waiting "));
  ASSERT_FALSE(waits.empty());
  EXPECT_EQ(waits.front(), std::make_pair(pumps.front().PanelObject, 1LL));
  EXPECT_EQ(t.ctx.sb.PanelObject, "before");  // put back
  EXPECT_EQ(StatementStart(std::string(100, 'x')), std::string(60, 'x') + "\u2026");
}

TEST(StatementWaitTest, AnAnswerAtOnceShowsNothingAndItsErrorComesBack) {
  TestContext t;
  EXPECT_THROW(WaitForStatement(t.ctx, "drop table t", [] { throw DatabaseError("ORA-00942: missing", 942); }),
               DatabaseError);
  EXPECT_TRUE(t.ui.Pumps().empty());
}

TEST(StatementWaitTest, AStopMetWhileWaitingLetsTheStatementAnswerFirst) {
  TestContext t;
  t.ui.onPump = [] { throw RunStopped{SIGTERM}; };
  std::atomic<bool> answered{false};
  try {
    WaitForStatement(t.ctx, "begin null; end;", [&] {
      std::this_thread::sleep_for(400ms);
      answered = true;
    });
    ADD_FAILURE() << "the stop was not thrown";
  } catch (const RunStopped& stopped) {
    EXPECT_EQ(stopped.signal, SIGTERM);
    EXPECT_TRUE(answered);
  }
  EXPECT_EQ(t.ui.Pumps().size(), 1u);  // no pump after the stop
}

}  // namespace
}  // namespace kestrel
