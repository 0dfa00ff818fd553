// Create RIs on the test double.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TestContext.h"
#include "tables/CreateRIs.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;

const std::string kLongChild = "tAVeryLongChildTableNameOf30Ch";  // the constraint name gets 33 characters

class CreateRIsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.OpenOracle();
    t.WriteFile("MigrateSupportObjects0Emu.sql", "create sequence sEmu;\r\n");
  }
  TestContext t;
};

TEST_F(CreateRIsTest, ForeignKeysThenOneCascadeCallPerParent) {
  t.WriteRIsSnapshot({{"tChild", "anC", 1, 3, "tParent", "anPC", "T", "T"},
                      {"tChild", "acA", 1, 1, "tParent", "acPA", "", ""},
                      {"tChild", "acB", 1, 2, "tParent", "acPB", "", "T"},
                      {"tChild", "acA", 2, 1, "tOther", "acA", "T", ""},
                      {"tAnother", "acA", 1, 1, "tParent", "acA", "T", "t"},
                      {kLongChild, "acA", 1, 1, "tOther", "acA", "T", "T"},
                      {"tDelOnly", "acA", 1, 1, "tParent", "acA", "t", "T"}});
  CreateRIsStep(t.ctx);

  EXPECT_THAT(
      t.oracle.Statements(),
      ElementsAre(
          "create sequence sEmu",  // tables in byte order: "tAV" before "tAn"
          "ALTER TABLE TAVERYLONGCHILDTABLENAMEOF30CH ADD CONSTRAINT RTAVERYLONGCHILDTABLENAMEOF30CH_1 "
          "FOREIGN KEY(ACA) REFERENCES TOTHER(ACA) ON DELETE CASCADE DEFERRABLE INITIALLY IMMEDIATE",
          "ALTER TABLE TANOTHER ADD CONSTRAINT RTANOTHER_1 FOREIGN KEY(ACA) REFERENCES TPARENT(ACA) "
          "DEFERRABLE INITIALLY IMMEDIATE",
          // Three columns in key order; the flags of the last row.
          "ALTER TABLE TCHILD ADD CONSTRAINT RTCHILD_1 FOREIGN KEY(ACA,ACB,ANC) REFERENCES "
          "TPARENT(ACPA,ACPB,ANPC) ON DELETE CASCADE DEFERRABLE INITIALLY IMMEDIATE",
          "ALTER TABLE TCHILD ADD CONSTRAINT RTCHILD_2 FOREIGN KEY(ACA) REFERENCES TOTHER(ACA) "
          "DEFERRABLE INITIALLY IMMEDIATE",
          "ALTER TABLE TDELONLY ADD CONSTRAINT RTDELONLY_1 FOREIGN KEY(ACA) REFERENCES TPARENT(ACA) "
          "ON DELETE CASCADE DEFERRABLE INITIALLY IMMEDIATE",
          // Names in the catalogue's letter case, whole as created, ascending per parent.
          "begin update_cascade.on_table('tOther','r" + kLongChild + "_1,rtChild_2',False,False); end;",
          "begin update_cascade.on_table('tParent','rtAnother_1,rtChild_1',False,False); end;"));
  EXPECT_EQ(t.ctx.sb.PanelObject, "Cascade");
  EXPECT_EQ(t.ctx.sb.PanelCount, "tParent");
  EXPECT_FALSE(t.ctx.sb.Visible);
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCreateRIsDone.Checked());
  EXPECT_EQ(t.LogLines().back(), kSeparatorLine);
  EXPECT_EQ(t.LogLines()[t.LogLines().size() - 2], "Create RIs Finish at: 05.06.2024 07:08:09");
}

// More names than one call's 4,000 characters take go in several calls for their parent, each name
// whole and once.
TEST_F(CreateRIsTest, ALongListOfNamesGoesInSeveralCalls) {
  std::vector<Row> rows;
  std::vector<std::string> names;
  for (int i = 100; i < 250; ++i) {
    const std::string child = "tChildWithAFairlyLongName" + std::to_string(i);
    rows.push_back({child, "acA", 1, 1, "tParent", "acA", "T", ""});
    names.push_back("r" + child + "_1");
  }
  t.WriteRIsSnapshot(rows);
  CreateRIsStep(t.ctx);

  const std::string head = "begin update_cascade.on_table('tParent','";
  const std::string tail = "',False,False); end;";
  std::vector<std::string> named;
  const std::vector<std::string> calls = t.oracle.StatementsContaining("update_cascade");
  ASSERT_EQ(calls.size(), 2u);
  for (const std::string& call : calls) {
    ASSERT_TRUE(call.starts_with(head) && call.ends_with(tail)) << call;
    const std::string list = call.substr(head.size(), call.size() - head.size() - tail.size());
    EXPECT_LE(list.size(), 4000u);
    for (size_t start = 0, comma = 0; comma != std::string::npos; start = comma + 1) {
      comma = list.find(',', start);
      named.push_back(list.substr(start, comma - start));
    }
  }
  EXPECT_EQ(named, names);
}

TEST_F(CreateRIsTest, FailedKeyIsStillNamedAndASecondRunNamesItOnce) {
  t.WriteRIsSnapshot({{"tChild", "acA", 1, 1, "tParent", "acA", "T", ""}});
  t.oracle.FailWhen("ADD CONSTRAINT RTCHILD_1", "ORA-02298: cannot validate - parent keys not found", 2298);
  CreateRIsStep(t.ctx);
  t.oracle.ClearCalls();
  CreateRIsStep(t.ctx);

  EXPECT_THAT(t.oracle.StatementsContaining("update_cascade"),
              ElementsAre("begin update_cascade.on_table('tParent','rtChild_1',False,False); end;"));
  EXPECT_EQ(t.ErrorEntries().size(), 2u);
}

TEST_F(CreateRIsTest, NoCascadingKeyCallsNothing) {
  t.WriteRIsSnapshot({{"tChild", "acA", 1, 1, "tParent", "acA", "", "T"}});
  CreateRIsStep(t.ctx);
  EXPECT_FALSE(t.oracle.Received("update_cascade"));
  EXPECT_EQ(t.ctx.sb.PanelObject, "Cascade");
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCreateRIsDone.Checked());
}

TEST_F(CreateRIsTest, ProgressFollowsRecordNumbersThatAreMultiplesOfFive) {
  // Groups of 3, 2, 4 and 1 rows: after them the record number is 4, 6, 10 and (at the end) 10.
  std::vector<Row> rows;
  int id = 0;
  for (int size : {3, 2, 4, 1}) {
    ++id;
    for (int no = 1; no <= size; ++no)
      rows.push_back({"tC", "anA" + std::to_string(no), id, no, "tP", "anA", "", ""});
  }
  t.WriteRIsSnapshot(rows);
  CreateRIsStep(t.ctx);

  std::vector<int> positions;
  for (const StatusBar& sb : t.ui.Repaints(UiPart::Pb)) positions.push_back(sb.pb.Position);
  EXPECT_THAT(positions, ElementsAre(10, 10, 0));  // the final repaint fills an empty cascade bar
  EXPECT_EQ(t.ui.Pumps().size(), 2u);
}

TEST_F(CreateRIsTest, MissingSupportScriptEndsTheStepWithTheBarShown) {
  std::remove(t.PathOf("MigrateSupportObjects0Emu.sql").c_str());
  t.WriteRIsSnapshot({});
  try {
    CreateRIsStep(t.ctx);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("MigrateSupportObjects0Emu.sql"));
  }
  EXPECT_TRUE(t.ctx.sb.Visible);
  EXPECT_FALSE(t.ctx.form.cbMigrateTablesCreateRIsDone.Checked());
  EXPECT_TRUE(t.oracle.Statements().empty());
}

}  // namespace
}  // namespace kestrel
