// The script executor and the ROWID query on the window's context: FScriptOK, error entries and
// the silent abort, as the steps see them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "db/OraQuery.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using testing::ElementsAre;

class ErrorEventsTest : public testing::Test {
 protected:
  void SetUp() override {
    t.OpenOracle();
    t.oracle.ClearCalls();
  }
  TestContext t;
};

TEST_F(ErrorEventsTest, FailedMiddleStatementIsLoggedAndTheScriptGoesOn) {
  t.oracle.FailWhen("GRANT DBA TO B", "ORA-01917: user or role 'B' does not exist", 1917);
  t.ctx.RunScript("CREATE USER A IDENTIFIED BY x;\r\n   GRANT DBA TO B  ;\r\nGRANT DBA TO A;\r\n");
  EXPECT_TRUE(t.ctx.FScriptOK);
  EXPECT_THAT(t.ErrorEntries(),
              ElementsAre(LoggedError{"GRANT DBA TO B", "ORA-01917: user or role 'B' does not exist"}));
  EXPECT_THAT(t.oracle.Statements(),
              ElementsAre("CREATE USER A IDENTIFIED BY x", "GRANT DBA TO B", "GRANT DBA TO A"));
}

TEST_F(ErrorEventsTest, FailedLastStatementLeavesFScriptOKFalseAndAnEmptyScriptLeavesItAlone) {
  t.oracle.FailWhen("GRANT DBA TO A", "ORA-01031: insufficient privileges", 1031);
  t.ctx.RunScript("CREATE USER A IDENTIFIED BY x;\r\nGRANT DBA TO A;");
  EXPECT_FALSE(t.ctx.FScriptOK);
  EXPECT_EQ(t.ErrorEntries().size(), 1u);

  t.ctx.RunScript(" ;\r\n-- nothing to do\r\n");
  EXPECT_FALSE(t.ctx.FScriptOK);
  t.ctx.RunScript("GRANT CONNECT TO A");
  EXPECT_TRUE(t.ctx.FScriptOK);
}

TEST_F(ErrorEventsTest, ErrorsThatAreNoDatabaseErrorsLeaveTheScript) {
  EXPECT_THROW(t.ctx.RunScriptFile("MigrateSupportObjects1Typ.sql"), std::runtime_error);
  try {
    t.ctx.RunScriptFile("MigrateSupportObjects1Typ.sql");
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), testing::StartsWith("Cannot open file \"" +
                                              t.PathOf("MigrateSupportObjects1Typ.sql") + "\""));
  }
  t.ctx.orasORA.Close();
  EXPECT_THROW(t.ctx.RunScript("select 1 from dual"), std::runtime_error);
  EXPECT_TRUE(t.ErrorEntries().empty());
}

TEST_F(ErrorEventsTest, ScriptFileRunsItsStatementsInOrder) {
  t.WriteFile("MigrateSupportObjects2Seq.sql", "create sequence s1;\r\ncreate sequence s2;\r\n");
  t.ctx.RunScriptFile("MigrateSupportObjects2Seq.sql");
  EXPECT_THAT(t.oracle.Statements(), ElementsAre("create sequence s1", "create sequence s2"));
  EXPECT_EQ(t.ctx.orasScript.Text(), "create sequence s1;\r\ncreate sequence s2;\r\n");
}

TEST_F(ErrorEventsTest, FailedPostLogsTheQueryTextAndAbortsSilently) {
  t.oracle.Sql("create table tRX_User (acUser varchar2(30), anNo number(10))");
  t.oracle.FailWhenParam("TOO LONG", "ORA-12899: value too large for column \"ACUSER\"", 12899);
  OraQuery& q = t.ctx.orasqQuery;
  q.SetSQL("select T.*,T.RowID from tRX_User T");
  q.Open();
  for (const char* user : {"ANNA", "TOO LONG", "BOR"}) {
    q.Insert();
    q.FieldByName("acUser").SetAsString(user);
    try {
      q.Post();
    } catch (const EAbort&) {
      q.Cancel();
    }
  }
  EXPECT_FALSE(t.ctx.FScriptOK);
  // The query text with its line break: the error-log file shows an empty line after it.
  EXPECT_THAT(t.ErrorEntries(), ElementsAre(LoggedError{"select T.*,T.RowID from tRX_User T\r\n",
                                                        "ORA-12899: value too large for column \"ACUSER\""}));
  EXPECT_EQ(t.oracle.Rows("select acUser from tRX_User"), (std::vector<Row>{{"ANNA"}, {"BOR"}}));
  EXPECT_THAT(
      t.oracle.StatementsContaining("insert"),
      ElementsAre("insert into tRX_User (acUser) values (:1)", "insert into tRX_User (acUser) values (:1)",
                  "insert into tRX_User (acUser) values (:1)"));
}

TEST_F(ErrorEventsTest, EditWritesTheChangedColumnsOfTheRowFoundByRowId) {
  t.oracle.Sql("create table tRX_SQLiStep (acKey char(7), anNo smallint, acSQLExp text)");
  t.oracle.Sql("insert into tRX_SQLiStep values ('0100001', 1, 'old'), ('0100001', 2, 'old')");
  OraQuery& q = t.ctx.orasqQuery;
  q.SetSQL(
      "select T.acKey,T.anNo,T.acSQLExp,T.RowID from tRX_SQLIStep T where T.acKey='0100001'and T.anNo=2");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  q.Edit();
  q.FieldByName("acSQLExp").SetAsVariant(Variant());
  q.Post();
  const FakeCall update = t.oracle.Executions().back();
  EXPECT_EQ(update.sql, "update tRX_SQLIStep set acSQLExp = :1 where rowid = :2");
  EXPECT_EQ(update.params, (std::vector<Variant>{Variant(), q.FieldByName("RowID").AsVariant()}));
  EXPECT_EQ(t.oracle.Rows("select anNo, acSQLExp from tRX_SQLiStep order by anNo"),
            (std::vector<Row>{{1, "old"}, {2, Variant()}}));
}

TEST_F(ErrorEventsTest, CommitIfInTransactionCommitsOnlyAnOpenTransaction) {
  t.ctx.CommitIfInTransaction();
  EXPECT_EQ(t.oracle.Commits(), 0);
  t.ctx.orasORA.StartTransaction();
  t.ctx.CommitIfInTransaction();
  EXPECT_EQ(t.oracle.Commits(), 1);
  EXPECT_FALSE(t.ctx.orasORA.InTransaction());
}

// Rows posted in arrays wait for the next thing that happens on the session and go first: their
// refused row is logged as a failed post, before that thing's own events.
TEST_F(ErrorEventsTest, ArrayPostsAreSentBeforeAnythingElseRunsOnTheSession) {
  t.oracle.Sql("create table tA (acName text); create table tB (acName text)");
  t.oracle.FailWhenParam("bad", "ORA-01400: cannot insert NULL", 1400);
  struct Case {
    const char* name;
    std::function<void(Context&)> next;
    const char* statement;  // what the next thing runs, "" when nothing
    bool scriptOk;
  };
  const std::vector<Case> cases{
      {"commit", [](Context& c) { c.CommitIfInTransaction(); }, "", false},
      {"script", [](Context& c) { c.RunScript("delete from tB"); }, "delete from tB", true},
      {"another query",
       [](Context& c) {
         OraQuery other(c.orasORA);
         other.SetSQL("select * from tB");
         other.Open();
       },
       "select * from tB", false},
      {"close", [](Context& c) { c.orasqQuery.Close(); }, "", false},
  };
  for (const Case& c : cases) {
    t.oracle.ClearCalls();
    t.ctx.FScriptOK = true;
    const size_t entries = t.ErrorEntries().size();
    t.ctx.orasORA.StartTransaction();
    OraQuery& q = t.ctx.orasqQuery;
    q.ArrayPosting = true;
    q.SetSQL("select T.*,T.RowID from tA T");
    q.Open();
    for (const char* name : {"good", "bad"}) {
      q.Insert();
      q.FieldByName("acName").SetAsString(name);
      q.Post();  // no EAbort: the refused row is reported when its array goes
    }
    EXPECT_TRUE(t.oracle.StatementsContaining("insert").empty()) << c.name;
    c.next(t.ctx);
    std::vector<std::string> expected{"select T.*,T.RowID from tA T", "insert into tA (acName) values (:1)",
                                      "insert into tA (acName) values (:1)"};
    if (*c.statement) expected.push_back(c.statement);
    EXPECT_EQ(t.oracle.Statements(), expected) << c.name;
    EXPECT_EQ(t.ErrorEntries().size(), entries + 1) << c.name;
    EXPECT_EQ(t.ctx.FScriptOK, c.scriptOk) << c.name;
    t.ctx.CommitIfInTransaction();
    q.Close();
    q.ArrayPosting = false;
  }
  EXPECT_EQ(t.oracle.Count("tA"), 4);
}

}  // namespace
}  // namespace kestrel
