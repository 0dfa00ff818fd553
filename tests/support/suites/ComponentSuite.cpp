// The components on a driver, checked by what ends up in the database. Instantiated per driver:
// see tests/support/ComponentBackend.h.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/OraQuery.h"
#include "db/OraScript.h"
#include "db/VirtualTable.h"
#include "support/ComponentBackend.h"

namespace kestrel {

std::vector<std::vector<std::string>> ComponentSuite::Items() {
  return RowsAsText(backend->Rows("select acName, anQty from tItem order by anQty"));
}

TEST_P(ComponentSuite, RowIdQueryInsertsAndEditsRows) {
  OraQuery q(session);
  q.SetSQL("select T.*,T.RowID from tItem T");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  ASSERT_NE(q.FindField("rowid"), nullptr);

  q.Insert();
  q.FieldByName("ACNAME").SetAsString("washer");
  q.FieldByName("anQty").SetAsInteger(9);
  q.Post();
  EXPECT_EQ(q.State(), DataSetState::Browse);

  // Edit the second row ("nut"): only it changes.
  q.First();
  q.Next();
  ASSERT_EQ(q.FieldByName("acName").AsString(), "nut");
  q.Edit();
  q.FieldByName("anQty").SetAsInteger(70);
  q.Post();
  EXPECT_EQ(q.FieldByName("anQty").AsInteger(), 70);

  EXPECT_EQ(Items(),
            (std::vector<std::vector<std::string>>{{"bolt  ", "5"}, {"washer", "9"}, {"nut", "70"}}));
}

TEST_P(ComponentSuite, AppendPostsThePendingRowFirstAndUnsetColumnsStayNull) {
  OraQuery q(session);
  q.SetSQL("select T.*,T.RowID from tItem T");
  q.Open();
  for (int k = 1; k <= 3; ++k) {
    q.Append();
    q.FieldByName("anQty").SetAsInteger(100 + k);
  }
  q.Post();
  EXPECT_EQ(RowsAsText(backend->Rows("select acName, anQty from tItem where anQty > 100 order by anQty")),
            (std::vector<std::vector<std::string>>{{"NULL", "101"}, {"NULL", "102"}, {"NULL", "103"}}));
}

TEST_P(ComponentSuite, FailedPostAbortsSilentlyAndKeepsTheRowUntilCancel) {
  OraQuery q(session);
  int calls = 0;
  q.OnPostError = [&](DataSet& ds, const DatabaseError& e, DataAction& action) {
    ++calls;
    EXPECT_EQ(&ds, &q);
    EXPECT_STRNE(e.what(), "");
    action = DataAction::Abort;
  };
  q.SetSQL("select T.*,T.RowID from tItem T");
  q.Open();
  q.Insert();
  q.FieldByName("acName").SetAsString("no quantity");  // anQty is NOT NULL
  EXPECT_THROW(q.Post(), EAbort);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(q.State(), DataSetState::Insert);
  EXPECT_EQ(q.FieldByName("acName").AsString(), "no quantity");
  q.Cancel();
  EXPECT_EQ(q.State(), DataSetState::Browse);
  EXPECT_EQ(Items().size(), 2u);

  // Without a handler the database error itself comes through.
  q.OnPostError = nullptr;
  q.Insert();
  EXPECT_THROW(q.Post(), DatabaseError);
}

TEST_P(ComponentSuite, ReadOnlyQueryRefusesChanges) {
  OraQuery q(session);
  q.ReadOnly = true;
  q.SetSQL("select T.*,T.RowID from tItem T");
  q.Open();
  EXPECT_THROW(q.Insert(), std::runtime_error);
  EXPECT_THROW(q.Edit(), std::runtime_error);
}

TEST_P(ComponentSuite, TransactionsWaitForCommitAndRefuseNesting) {
  EXPECT_FALSE(session.InTransaction());
  session.StartTransaction();
  EXPECT_TRUE(session.InTransaction());
  try {
    session.StartTransaction();
    FAIL() << "nested transaction started";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "User transaction is already in progress");
  }
  OraScript script(session);
  script.SetText("delete from tItem where anQty = 5");
  script.Execute();
  session.Commit();
  EXPECT_FALSE(session.InTransaction());
  EXPECT_EQ(Items(), (std::vector<std::vector<std::string>>{{"nut", "7"}}));

  session.Close();
  try {
    session.StartTransaction();
    FAIL() << "transaction on a closed session";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Operation is not allowed when the connection is closed");
  }
}

TEST_P(ComponentSuite, ScriptRunsEveryStatementInOrder) {
  OraScript script(session);
  script.SetText(
      "create table tLog (anNo integer);\r\ninsert into tLog values (1);\ninsert into tLog values (2)");
  script.AddLine(";insert into tLog values (3);");
  std::vector<std::string> seen;
  script.BeforeExecute = [&](const std::string& sql, bool&) { seen.push_back(sql); };
  script.Execute();
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(RowsAsText(backend->Rows("select anNo from tLog order by anNo")),
            (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}}));
}

TEST_P(ComponentSuite, ScriptErrorHandlerChoosesToGoOn) {
  OraScript script(session);
  std::vector<std::string> failed;
  script.OnError = [&](const DatabaseError&, const std::string& sql, ErrorAction& action) {
    failed.push_back(sql);
    action = ErrorAction::Continue;
  };
  script.SetText(
      "insert into tItem (acName) values ('x');\ninsert into tItem (acName, anQty) values ('y', 1);");
  script.Execute();
  EXPECT_EQ(failed, std::vector<std::string>{"insert into tItem (acName) values ('x')"});
  EXPECT_EQ(Items().front(), (std::vector<std::string>{"y", "1"}));

  script.OnError = nullptr;
  EXPECT_THROW(script.Execute(), DatabaseError);
}

TEST_P(ComponentSuite, SqlServerQueryStreamsAndTrimsVariableLengthTexts) {
  MSQuery q(ms, "select acName, anQty, acCode from tItem order by anQty");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  std::vector<std::string> seen;
  for (; !q.Eof(); q.Next())
    seen.push_back(q.FieldByName("acName").AsString() + "|" + q.FieldByName("acCode").AsString());
  if (q.FieldByName("acCode").DataType() == FieldType::FixedChar)
    EXPECT_EQ(seen, (std::vector<std::string>{"bolt|B1  ", "nut|N1  "}));
  else
    EXPECT_EQ(seen.front().substr(0, 5), "bolt|");
  EXPECT_THROW(q.FieldByName("acCode").SetAsString("x"), std::runtime_error);

  q.TrimVarChar = false;
  q.SetSQL("select acName from tItem where anQty = 5");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsString(), "bolt  ");

  // The row copy's setting: a value of blanks only keeps one blank; other values still lose theirs.
  backend->Setup("insert into tItem (acName, anQty) values ('   ', 6)");
  q.TrimVarChar = true;
  for (const bool keepOneBlank : {true, false}) {
    q.TrimKeepsOneBlank = keepOneBlank;
    q.SetSQL("select acName from tItem where anQty in (5, 6) order by anQty");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "bolt");
    q.Next();
    EXPECT_EQ(q.Fields(0).AsString(), keepOneBlank ? " " : "");
  }
}

TEST_P(ComponentSuite, EmptyResultIsAtEndAtOnce) {
  MSQuery q(ms, "select * from tItem where anQty < 0");
  q.Open();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.RecordCount(), 0);
  EXPECT_EQ(q.FieldCount(), 3);

  OraQuery o(session);
  o.SetSQL("select T.*,T.RowID from tItem T where anQty < 0");
  o.Open();
  EXPECT_TRUE(o.Eof());
  EXPECT_EQ(o.RecordCount(), 0);
}

TEST_P(ComponentSuite, FieldLookupByNameIgnoresCaseAndNamesTheMissingField) {
  MSQuery q(ms, "select acName, anQty from tItem");
  q.Open();
  EXPECT_EQ(q.FindField("ACNAME"), &q.Fields(0));
  EXPECT_EQ(q.FindField("acMissing"), nullptr);
  try {
    q.FieldByName("acMissing");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Field 'acMissing' not found");
  }
}

TEST_P(ComponentSuite, InMemoryTableCopiesAnOpenQuery) {
  MSQuery q(ms, "select acName, anQty from tItem order by anQty desc");
  q.Open();
  VirtualTable vt;
  vt.Open();
  vt.CopyFrom(q);
  EXPECT_EQ(vt.RecordCount(), 2);
  EXPECT_EQ(vt.FieldByName("acName").AsString(), "nut");
  vt.Next();
  EXPECT_EQ(vt.FieldByName("acName").AsString(), "bolt");
  EXPECT_EQ(vt.FieldByName("anQty").AsInteger(), 5);
}

TEST_P(ComponentSuite, ClosingTheSessionClosesItsQueries) {
  OraQuery q(session);
  q.SetSQL("select T.*,T.RowID from tItem T");
  q.Open();
  MSQuery m(ms, "select * from tItem");
  m.Open();
  session.Close();
  ms.Close();
  EXPECT_FALSE(q.Active());
  EXPECT_FALSE(m.Active());
  EXPECT_THROW(q.Open(), std::runtime_error);
}

}  // namespace kestrel
