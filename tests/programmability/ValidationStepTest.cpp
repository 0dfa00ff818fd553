// Validation on the fakes: the three blocks with the upper-cased schema, pumps and the hourglass,
// failures logged with Done ticked, and the cursor restored when the step is left by an error.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "programmability/Validation.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;

using K = UiEvent::Kind;

std::vector<std::string> Trace(const FakeUi& ui) {
  std::vector<std::string> out;
  for (const UiEvent& e : ui.events) {
    if (e.kind == K::Pump) out.push_back("pump");
    if (e.kind == K::Busy) out.push_back(e.busy ? "busy" : "normal");
  }
  return out;
}

TEST(ValidationStepTest, BlocksUseTheUpperCasedSchema) {
  EXPECT_EQ(GatherSchemaStatsBlock("SALES"), "begin dbms_stats.gather_schema_stats('SALES'); end;");
  EXPECT_EQ(CompileSchemaBlock("SALES"), "begin dbms_utility.compile_schema('SALES',False); end;");

  TestContext t;
  t.OpenOracle();
  t.ctx.form.eORADatabaseName.SetText("sales");

  ValidationStep(t.ctx);

  const std::string compile = CompileSchemaBlock("SALES");
  EXPECT_THAT(t.oracle.Statements(), ElementsAre(GatherSchemaStatsBlock("SALES"), compile, compile, compile,
                                                 "begin pZE_FillDashTables; end;"));
  EXPECT_THAT(Trace(t.ui), ElementsAre("pump", "busy", "pump", "pump", "pump", "normal", "pump"));
  EXPECT_TRUE(t.LogLines().empty());
  EXPECT_EQ(t.oracle.Commits(), 0);
  EXPECT_TRUE(t.ctx.form.cbMigrateValidationDone.Checked());
}

TEST(ValidationStepTest, EveryStatementFailingGivesFiveEntriesAndDone) {
  TestContext t;
  t.OpenOracle();
  t.oracle.FailWhen("begin", "ORA-06550: line 1, column 7", 6550);

  ValidationStep(t.ctx);

  EXPECT_EQ(t.ErrorEntries().size(), 5u);
  EXPECT_FALSE(t.ctx.FScriptOK);
  EXPECT_TRUE(t.ctx.form.cbMigrateValidationDone.Checked());
  EXPECT_FALSE(t.ui.busy);
}

TEST(ValidationStepTest, ErrorRestoresTheCursorAndLeavesDone) {
  TestContext t;  // the session is closed: the first statement cannot run
  EXPECT_THROW(ValidationStep(t.ctx), std::runtime_error);
  EXPECT_THAT(Trace(t.ui), ElementsAre("pump", "busy", "normal"));
  EXPECT_FALSE(t.ctx.form.cbMigrateValidationDone.Checked());
}

}  // namespace
}  // namespace kestrel
