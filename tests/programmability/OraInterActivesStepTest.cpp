// ORA InterActives on the fakes: the lookup text, edit of the one existing row, insert otherwise,
// rows without Oracle text, failed posts, progress and the single commit.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "programmability/OraInterActives.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds the fake snapshot table whose seven columns line up, in order, with the seven Oracle
// columns of tRX_SQLiStep created below, so each Row passed in must list its values in that same
// order.
FakeTable Steps(std::vector<Row> rows) {
  return {{{"Kljuc", FieldType::FixedChar, 7},
           {"Poz", FieldType::SmallInt},
           {"Pregled", FieldType::FixedChar, 1},
           {"Vrsta", FieldType::FixedChar, 1},
           {"Opis", FieldType::String, 255},
           {"acORAExp", FieldType::Memo},
           {"acORAExport2", FieldType::Memo}},
          std::move(rows)};
}

class OraInterActivesStepTest : public ::testing::Test {
 protected:
  // Each test gets a fresh fake Oracle session with an empty tRX_SQLiStep, so only the rows a test
  // inserts itself exist before the step runs.
  OraInterActivesStepTest() {
    t.OpenOracle();
    t.oracle.Sql(
        "create table tRX_SQLiStep (acKey varchar(7), anNo integer, acView char(1), acSetOf char(1), "
        "acDescr varchar(255), acSQLExp text, acSQLExport2 text)");
  }
  // Reads the table back in rowid order; the expectations rely on this matching insertion order,
  // so rows that already existed come first and rows the step inserts follow.
  std::vector<Row> Table() {
    return t.oracle.Rows(
        "select acKey, anNo, acView, acSetOf, acDescr, acSQLExp, acSQLExport2 from tRX_SQLiStep order by "
        "rowid");
  }
  TestContext t;
};

// The expected text has no blank between the quoted key and "and", spells the table tRX_SQLIStep
// and leaves the position unquoted; any change to spacing, case or quoting in
// InterActiveLookupQuery fails this exact comparison.
TEST_F(OraInterActivesStepTest, LookupQueryHasNoBlankBeforeAnd) {
  EXPECT_EQ(InterActiveLookupQuery("ABC", "3"),
            "select T.acKey,T.anNo,T.acView,T.acSetOf,T.acDescr,T.acSQLExp,T.acSQLExport2,T.RowID "
            "from tRX_SQLIStep T where T.acKey='ABC'and T.anNo=3");
}

TEST_F(OraInterActivesStepTest, UpdatesTheOneExistingRowAndInsertsOtherwise) {
  t.oracle.Sql("insert into tRX_SQLiStep values ('ABC', 3, 'V', 'S', 'kept', 'old', 'old2')");
  // Two rows of one key and position already: neither is edited, a third is inserted.
  t.oracle.Sql("insert into tRX_SQLiStep values ('TWO', 1, 'V', 'S', 'one', 'o', 'o')");
  t.oracle.Sql("insert into tRX_SQLiStep values ('TWO', 1, 'V', 'S', 'two', 'o', 'o')");
  // Rows are given out of order. Traced: ABC 3 finds one row and only its two texts change; the
  // first DUP 1 finds none and is inserted, so the second DUP 1 finds that row and updates it to
  // "a" and null; NONE has a null and an empty text and gets no lookup; ONLY counts because its
  // second text is set; TWO 1 finds two rows and is inserted.
  t.WriteSnapshot(kSqlInterActivesSnapshot,
                  Steps({
                      {"DUP", 1, "A", "B", "inserted", "b", "c"},
                      {"ABC", 3, "X", "Y", "ignored", "ora1", "ora2"},
                      {"NONE", 1, "A", "B", "no text", Variant(), ""},
                      {"DUP", 1, "Z", "Z", "not used", "a", Variant()},  // same key and position
                      {"ONLY", 2, "P", "Q", "second text only", Variant(), "x2"},
                      {"TWO", 1, "P", "Q", "three", "n", "n"},
                  }));

  OraInterActivesStep(t.ctx);

  // One lookup per row with an Oracle text, in key then position order; none for NONE.
  EXPECT_THAT(t.oracle.StatementsContaining("from tRX_SQLIStep T"),
              ElementsAre(InterActiveLookupQuery("ABC", "3"), InterActiveLookupQuery("DUP", "1"),
                          InterActiveLookupQuery("DUP", "1"), InterActiveLookupQuery("ONLY", "2"),
                          InterActiveLookupQuery("TWO", "1")));
  EXPECT_EQ(Table(), (std::vector<Row>{
                         {"ABC", 3, "V", "S", "kept", "ora1", "ora2"},  // only the two texts change
                         {"TWO", 1, "V", "S", "one", "o", "o"},
                         {"TWO", 1, "V", "S", "two", "o", "o"},
                         {"DUP", 1, "A", "B", "inserted", "a", Variant()},  // inserted, then updated
                         {"ONLY", 2, "P", "Q", "second text only", Variant(), "x2"},
                         {"TWO", 1, "P", "Q", "three", "n", "n"},
                     }));
  // A single commit covers the whole run, not one per row.
  EXPECT_EQ(t.oracle.Commits(), 1);
  // After the commit no transaction is left open, the done box is ticked, the status bar is hidden
  // and the metadata dataset is closed.
  EXPECT_FALSE(t.ctx.orasORA.InTransaction());
  EXPECT_TRUE(t.ErrorEntries().empty());
  EXPECT_TRUE(t.ctx.form.cbMigrateProgramSQLiDone.Checked());
  EXPECT_FALSE(t.ctx.sb.Visible);
  EXPECT_FALSE(t.ctx.vtMetaData.Active());
  // The start line is the second log line and the finish line the second-to-last, each stamped
  // with the test timestamp.
  EXPECT_EQ(t.LogLines()[1], std::string("ORA InterActives Start at: ") + kTestTimestamp);
  EXPECT_EQ(t.LogLines()[t.LogLines().size() - 2],
            std::string("ORA InterActives Finish at: ") + kTestTimestamp);
}

TEST_F(OraInterActivesStepTest, RejectedRowIsLoggedAndCancelledOthersCommitted) {
  t.WriteSnapshot(kSqlInterActivesSnapshot, Steps({
                                                {"AAA", 1, "A", "B", "ok", "good", Variant()},
                                                {"BBB", 1, "A", "B", "bad", "too long", Variant()},
                                                {"CCC", 1, "A", "B", "ok", "good too", Variant()},
                                            }));
  // The post fails whenever a parameter equals "too long", so only BBB is rejected.
  t.oracle.FailWhenParam("too long", "ORA-12899: value too large for column", 12899);

  OraInterActivesStep(t.ctx);

  // The rejected row is logged under its lookup query with CRLF appended, and the step goes on to
  // the next row instead of stopping.
  EXPECT_EQ(t.ErrorEntries(), (std::vector<LoggedError>{{InterActiveLookupQuery("BBB", "1") + "\r\n",
                                                         "ORA-12899: value too large for column"}}));
  // AAA and CCC are inserted and BBB is not, so CCC sits at index 1; the run still ends with
  // exactly one commit.
  ASSERT_EQ(Table().size(), 2u);
  EXPECT_EQ(Table()[1][0], Variant("CCC"));
  EXPECT_EQ(t.oracle.Commits(), 1);
  EXPECT_TRUE(t.ctx.form.cbMigrateProgramSQLiDone.Checked());
}

TEST_F(OraInterActivesStepTest, TwentyFiveRowsShowProgressEveryTenth) {
  std::vector<Row> rows;
  // Row 5 has an empty first text and a null second, so it is skipped (24 inserts), yet it still
  // counts toward progress: the pumps land at exactly 10 and 20.
  for (int i = 1; i <= 25; ++i) rows.push_back({"K", i, "A", "B", "", i == 5 ? "" : "t", Variant()});
  t.WriteSnapshot(kSqlInterActivesSnapshot, Steps(rows));

  OraInterActivesStep(t.ctx);

  std::vector<std::string> pumped;
  for (const StatusBar& sb : t.ui.Pumps())
    pumped.push_back(sb.PanelCount + "@" + std::to_string(sb.pb.Position));
  // The final pump shows the last row's position: each row overwrites the counter.
  EXPECT_THAT(pumped, ElementsAre("10@10", "20@20", "25@25"));
  // The first per-row repaint shows the row's key and the count 1, with the object panel shown and
  // the detail panel hidden.
  const std::vector<StatusBar> rowRepaints = t.ui.Repaints(UiPart::StatusBar);
  ASSERT_FALSE(rowRepaints.empty());
  EXPECT_EQ(rowRepaints.front().PanelObject, "K");
  EXPECT_EQ(rowRepaints.front().PanelCount, "1");
  EXPECT_TRUE(rowRepaints.front().ObjectVisible);
  EXPECT_FALSE(rowRepaints.front().DetailVisible);
  EXPECT_EQ(t.oracle.Count("tRX_SQLiStep"), 24);
}

TEST_F(OraInterActivesStepTest, RejectedLookupLeavesTheTransactionOpen) {
  // Dropping the table makes the lookup itself fail; unlike a failed post, this DatabaseError
  // escapes the step.
  t.oracle.Sql("drop table tRX_SQLiStep");
  t.WriteSnapshot(kSqlInterActivesSnapshot, Steps({{"AAA", 1, "A", "B", "", "x", Variant()}}));

  EXPECT_THROW(OraInterActivesStep(t.ctx), DatabaseError);

  // Because the step stops before its commit, the transaction stays open, nothing is committed,
  // the done box stays clear and the status bar stays visible.
  EXPECT_TRUE(t.ctx.orasORA.InTransaction());
  EXPECT_EQ(t.oracle.Commits(), 0);
  EXPECT_FALSE(t.ctx.form.cbMigrateProgramSQLiDone.Checked());
  EXPECT_TRUE(t.ctx.sb.Visible);
}

}  // namespace
}  // namespace kestrel
