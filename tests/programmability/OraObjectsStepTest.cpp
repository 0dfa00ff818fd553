// ORA Objects on the fakes: every ORAExp in Naziv order, unchanged; the progress every tenth
// object; the last supporting-object script; compilation errors as error entries; missing files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "programmability/OraObjects.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Snapshot columns are the object name, its Tip and the script text, in that order.
FakeTable Objects(std::vector<Row> rows) {
  return {{{"Naziv", FieldType::String, 128}, {"Tip", FieldType::String, 2}, {"ORAExp", FieldType::Memo}},
          std::move(rows)};
}

class OraObjectsStepTest : public ::testing::Test {
 protected:
  OraObjectsStepTest() {
    t.OpenOracle();
    // The trailing ";\r\n" is stripped when the script runs, so this file yields the single
    // statement "create sequence sLast".
    t.WriteFile(kLastSupportObjectScript, "create sequence sLast;\r\n");
  }
  TestContext t;
};

TEST_F(OraObjectsStepTest, TwentyFiveObjectsInNameOrderWithProgressEveryTenth) {
  std::vector<Row> rows;
  std::vector<std::string> expected;
  for (int i = 25; i >= 1; --i) {  // stored in reverse: the step sorts by name
    char name[16];
    // Two-digit padding makes name order match numeric order (pObj02 before pObj10); without it
    // pObj10 would sort before pObj2.
    std::snprintf(name, sizeof name, "pObj%02d", i);
    // Object 7 has no text: counted like any other, nothing run. Tip differs and has no effect.
    std::string text = i == 7 ? "" : std::string("create sequence s") + name;
    rows.push_back({name, i % 2 ? "P" : "F", text});
  }
  for (int i = 1; i <= 25; ++i)
    if (i != 7)
      expected.push_back(std::string("create sequence spObj") + (i < 10 ? "0" : "") + std::to_string(i));
  // The last supporting-object script runs once, after every object.
  expected.push_back("create sequence sLast");
  t.WriteSnapshot(kSqlObjectsSnapshot, Objects(rows));
  t.ctx.sb.ObjectVisible = false;  // as Supporting Objects leaves it

  OraObjectsStep(t.ctx);

  EXPECT_THAT(t.oracle.Statements(), ElementsAreArray(expected));
  std::vector<std::string> pumped;
  for (const StatusBar& sb : t.ui.Pumps())
    pumped.push_back(sb.PanelCount + "@" + std::to_string(sb.pb.Position));
  // The only pumps are at 10 and 20, with none at 25; the end state is shown by the single bar
  // repaint checked below.
  EXPECT_THAT(pumped, ElementsAre("10@10", "20@20"));

  // Each name is shown, in a visible panel, while its object is installed.
  std::vector<std::string> shown;
  for (const StatusBar& sb : t.ui.Repaints(UiPart::StatusBar)) {
    EXPECT_TRUE(sb.ObjectVisible);
    EXPECT_EQ(sb.PanelStep, "ORA Objects");
    // Consecutive repaints of the same name collapse, so each object counts once; the 25 names
    // include pObj07, which has no text.
    if (shown.empty() || shown.back() != sb.PanelObject) shown.push_back(sb.PanelObject);
  }
  ASSERT_EQ(shown.size(), 25u);
  EXPECT_EQ(shown.front(), "pObj01");
  EXPECT_EQ(shown.back(), "pObj25");

  const std::vector<StatusBar> pb = t.ui.Repaints(UiPart::Pb);
  ASSERT_EQ(pb.size(), 1u);
  EXPECT_EQ(pb[0].pb.Position, 25);
  EXPECT_EQ(pb[0].pb.Max, 25);
  // The count panel is left at the last tenth, 20, while the bar alone reaches 25 of 25.
  EXPECT_EQ(t.ctx.sb.PanelCount, "20");
  EXPECT_FALSE(t.ctx.sb.Visible);
  EXPECT_FALSE(t.ctx.vtMetaData.Active());
  EXPECT_TRUE(t.ctx.form.cbMigrateProgramSQLObjectsDone.Checked());
  EXPECT_EQ(t.LogLines()[1], std::string("ORA Objects Start at: ") + kTestTimestamp);
  EXPECT_EQ(t.LogLines()[t.LogLines().size() - 2], std::string("ORA Objects Finish at: ") + kTestTimestamp);
  EXPECT_TRUE(t.ErrorEntries().empty());
}

TEST_F(OraObjectsStepTest, TextRunsUnchangedAndCompilationErrorsAreLogged) {
  // The "/" line splits the text into two statements: the procedure keeps its "end;", and the
  // separator line itself is not sent.
  const std::string multi =
      "create or replace procedure pB is\r\nbegin\r\n  pA;\r\nend;\r\n/\r\ncreate sequence sB";
  t.WriteSnapshot(kSqlObjectsSnapshot, Objects({{"pB", "P", multi}, {"pA", "P", "create sequence sA"}}));
  // A compilation error on the procedure is logged with the exact statement text, and the run
  // continues to sB and sLast.
  t.oracle.FailWhen("procedure pB", "ORA-24344: success with compilation error", 24344);
  // The transaction opened here is ended by the step's one commit.
  t.ctx.orasORA.StartTransaction();

  OraObjectsStep(t.ctx);

  EXPECT_THAT(t.oracle.Statements(),
              ElementsAre("create sequence sA", "create or replace procedure pB is\r\nbegin\r\n  pA;\r\nend;",
                          "create sequence sB", "create sequence sLast"));
  EXPECT_EQ(t.ErrorEntries(),
            (std::vector<LoggedError>{{"create or replace procedure pB is\r\nbegin\r\n  pA;\r\nend;",
                                       "ORA-24344: success with compilation error"}}));
  EXPECT_EQ(t.oracle.Commits(), 1);
  EXPECT_TRUE(t.ctx.form.cbMigrateProgramSQLObjectsDone.Checked());
}

TEST_F(OraObjectsStepTest, MissingFileStopsTheStep) {
  struct Case {
    bool snapshot, script;
    const char* named;
    bool objectsRun;
  };
  for (const Case& c :
       {Case{false, true, kSqlObjectsSnapshot, false}, Case{true, false, kLastSupportObjectScript, true}}) {
    SCOPED_TRACE(c.named);
    // Each case builds its own TestContext, which shadows the fixture's, so the script the fixture
    // wrote does not apply and each case writes only its own files.
    TestContext t;
    t.OpenOracle();
    if (c.snapshot) t.WriteSnapshot(kSqlObjectsSnapshot, Objects({{"pA", "P", "create sequence sA"}}));
    if (c.script) t.WriteFile(kLastSupportObjectScript, "create sequence sLast;\r\n");

    try {
      OraObjectsStep(t.ctx);
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      // The error text names the missing file, and the step ends with no done box ticked, the
      // status bar still visible and no finish line in the log.
      EXPECT_THAT(e.what(), HasSubstr(c.named));
    }
    EXPECT_EQ(t.oracle.Received("sA"), c.objectsRun);
    EXPECT_FALSE(t.ctx.form.cbMigrateProgramSQLObjectsDone.Checked());
    EXPECT_TRUE(t.ctx.sb.Visible);
    EXPECT_THAT(t.LogLines(), Not(Contains(HasSubstr("Finish at"))));
  }
}

}  // namespace
}  // namespace kestrel
