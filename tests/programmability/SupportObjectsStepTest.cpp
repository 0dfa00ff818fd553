// Supporting Objects on the fakes: the drop block, the five scripts in order with the progress
// after each, the commit, and a missing script stopping the step where it stands.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "programmability/SupportObjects.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class SupportObjectsStepTest : public ::testing::Test {
 protected:
  SupportObjectsStepTest() { t.OpenOracle(); }

  // One statement per script (the second one empty), so the order shows.
  void WriteScripts(bool withThird = true) {
    t.WriteFile("MigrateSupportObjects1Typ.sql", "create sequence sTyp;\r\n");
    t.WriteFile("MigrateSupportObjects2Seq.sql", "");
    if (withThird)
      t.WriteFile("MigrateSupportObjects3Emu.sql", "create sequence sEmu;\r\ncreate sequence sEmu2;\r\n");
    t.WriteFile("MigrateSupportObjects4Tmp.sql", "create global temporary table tTmp (a int);\r\n");
    t.WriteFile("MigrateSupportObjects5Trg.sql", "create sequence sTrg;\r\n");
  }

  std::vector<std::string> PumpedCounts() const {
    std::vector<std::string> out;
    for (const StatusBar& sb : t.ui.Pumps())
      out.push_back(sb.PanelCount + "@" + std::to_string(sb.pb.Position));
    return out;
  }

  TestContext t;
};

TEST_F(SupportObjectsStepTest, RunsDropBlockThenScriptsInOrderAndCommits) {
  WriteScripts();
  t.oracle.FailWhen("sEmu2", "ORA-00955: name is already used by an existing object", 955);
  t.ctx.orasORA.StartTransaction();  // whatever the session holds is committed at the end
  t.ctx.sb.PanelObject = "left over";

  SupportObjectsStep(t.ctx);

  EXPECT_THAT(t.oracle.Statements(),
              ElementsAre(kDropTemporaryTablesBlock, "create sequence sTyp", "create sequence sEmu",
                          "create sequence sEmu2", "create global temporary table tTmp (a int)",
                          "create sequence sTrg"));
  EXPECT_EQ(t.oracle.Commits(), 1);
  EXPECT_FALSE(t.ctx.orasORA.InTransaction());

  // A failed statement is logged and the script goes on.
  EXPECT_EQ(t.ErrorEntries(),
            (std::vector<LoggedError>{
                {"create sequence sEmu2", "ORA-00955: name is already used by an existing object"}}));
  EXPECT_EQ(t.LogLines().front(), kSeparatorLine);
  EXPECT_EQ(t.LogLines()[1], std::string("Supporting Objects Start at: ") + kTestTimestamp);
  EXPECT_EQ(t.LogLines()[t.LogLines().size() - 2],
            std::string("Supporting Objects Finish at: ") + kTestTimestamp);

  EXPECT_THAT(PumpedCounts(), ElementsAre("1@1", "2@2", "3@3", "4@4", "5@5"));
  ASSERT_FALSE(t.ui.Pumps().empty());
  const StatusBar during = t.ui.Pumps().front();
  EXPECT_TRUE(during.Visible);
  EXPECT_EQ(during.PanelStep, "Supporting Objects");
  EXPECT_FALSE(during.ObjectVisible);
  EXPECT_TRUE(during.CountVisible);
  EXPECT_FALSE(during.DetailVisible);
  EXPECT_EQ(during.pb.Max, 5);

  EXPECT_TRUE(t.ctx.form.cbMigrateProgramSupportObjectsDone.Checked());
  EXPECT_FALSE(t.ctx.sb.Visible);
  EXPECT_FALSE(t.ctx.sb.ObjectVisible);  // stays hidden for the next step
}

TEST_F(SupportObjectsStepTest, MissingScriptStopsTheStepWhereItStands) {
  WriteScripts(/*withThird=*/false);

  try {
    SupportObjectsStep(t.ctx);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("MigrateSupportObjects3Emu.sql"));
  }

  EXPECT_FALSE(t.oracle.Received("tTmp"));
  EXPECT_FALSE(t.oracle.Received("sTrg"));
  EXPECT_EQ(t.ctx.sb.PanelCount, "2");
  EXPECT_EQ(t.ctx.sb.pb.Position, 2);
  EXPECT_TRUE(t.ctx.sb.Visible);
  EXPECT_FALSE(t.ctx.form.cbMigrateProgramSupportObjectsDone.Checked());
  EXPECT_THAT(t.LogLines(), Not(Contains(HasSubstr("Finish at"))));
}

}  // namespace
}  // namespace kestrel
