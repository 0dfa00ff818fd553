// orasORA, mscSQL and the query texts the components send, on the fakes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/NumberFormat.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using testing::ElementsAre;

// Each test gets a fresh TestContext with its own fakes.
class ConnectionsTest : public testing::Test {
 protected:
  TestContext t;
};

// Properties set before Open go into the single connect attempt. The events arrive as connected,
// then after connect, then disconnected. A second Open or Close on an unchanged state adds
// nothing.
TEST_F(ConnectionsTest, SessionOpensWithItsPropertiesAndReportsEveryChange) {
  std::vector<std::string> events;
  OraSession& s = t.ctx.orasORA;
  s.OnConnectChange = [&](bool on) { events.push_back(on ? "connected" : "disconnected"); };
  s.AfterConnect = [&] { events.push_back("after connect"); };
  EXPECT_EQ(s.Server, "localhost:1521:XE");
  s.Server = "db1:1521:ORCL";
  s.Username = "SYS";
  s.Password = "pw";
  s.Mode = ConnectMode::SysDba;
  s.Open();
  s.Open();  // already open: nothing
  s.Close();
  s.Close();
  EXPECT_THAT(events, ElementsAre("connected", "after connect", "disconnected"));
  ASSERT_EQ(t.oracle.ConnectAttempts().size(), 1u);
  const ConnectParams p = t.oracle.ConnectAttempts()[0];
  EXPECT_EQ(p.server, "db1:1521:ORCL");
  EXPECT_EQ(p.username, "SYS");
  EXPECT_EQ(p.password, "pw");
  EXPECT_EQ(p.mode, ConnectMode::SysDba);
}

// A refused log-on throws the server's own text and native code, leaves the session closed and
// fires no change event. An unreachable catalogue still receives ConnectionTimeout as
// loginTimeoutSeconds.
TEST_F(ConnectionsTest, RefusedLogOnRaisesTheServerMessageAndStaysClosed) {
  t.oracle.RefuseLogin("wrong");
  bool changed = false;
  t.ctx.orasORA.OnConnectChange = [&](bool) { changed = true; };
  try {
    t.OpenOracle("KESTREL", "wrong");
    FAIL() << "log-on accepted";
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "ORA-01017: invalid username/password; logon denied");
    EXPECT_EQ(e.NativeCode(), 1017);
  }
  EXPECT_FALSE(t.ctx.orasORA.Connected());
  EXPECT_FALSE(changed);

  t.sqlServer.RefuseLogin("wrong");
  try {
    t.OpenSqlServer("TESSARON", "admin", "wrong");
    FAIL() << "log-on accepted";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("Login failed for user 'admin'"));
  }
  t.catalogue.Unreachable();
  t.ctx.mscMeta.ConnectionTimeout = 3;
  EXPECT_THROW(t.ctx.mscMeta.Open(), DatabaseError);
  EXPECT_EQ(t.catalogue.ConnectAttempts().at(0).loginTimeoutSeconds, 3);
}

// A closed session stores the schema and runs it on open. Setting the current value again sends
// nothing, and Close clears the schema.
TEST_F(ConnectionsTest, SchemaIsSetOnceOnAnOpenSessionAndRememberedWhileClosed) {
  OraSession& s = t.ctx.orasORA;
  s.SetSchema("KESTREL");  // closed: remembered
  t.OpenOracle();
  s.SetSchema("KESTREL");
  s.SetSchema("OTHER");
  s.SetSchema("OTHER");
  EXPECT_THAT(t.oracle.Statements(), ElementsAre("ALTER SESSION SET CURRENT_SCHEMA = KESTREL",
                                                 "ALTER SESSION SET CURRENT_SCHEMA = OTHER"));
  // A failed assignment keeps the old value, so assigning again runs it again.
  t.oracle.FailWhen("= MISSING", "ORA-01435: user does not exist", 1435).Once();
  EXPECT_THROW(s.SetSchema("MISSING"), DatabaseError);
  EXPECT_EQ(s.Schema(), "OTHER");
  s.Close();
  EXPECT_EQ(s.Schema(), "");
}

// The first "autocommit on" comes from opening. StartTransaction turns autocommit off, and Commit
// commits and turns it back on.
TEST_F(ConnectionsTest, TransactionCommitsAndAutocommitFollow) {
  t.OpenOracle();
  t.ctx.orasORA.StartTransaction();
  t.ctx.orasORA.Commit();
  std::vector<std::string> calls;
  for (const FakeCall& c : t.oracle.Calls()) {
    if (c.kind == FakeCall::Kind::AutoCommit) calls.push_back(c.on ? "autocommit on" : "autocommit off");
    if (c.kind == FakeCall::Kind::Commit) calls.push_back("commit");
  }
  EXPECT_THAT(calls, ElementsAre("autocommit on", "autocommit off", "commit", "autocommit on"));
}

// To count, the query wraps its SQL in select count(*) with the order by removed but the
// surrounding line breaks kept. The rows themselves still come sorted, tA first.
TEST_F(ConnectionsTest, StreamingQueryCountsWithoutItsOrderBy) {
  t.catalogue.CreateTable("T55SifTable", {{"TableName"}, {{"tB"}, {"tA"}}});
  MSQuery& q = t.ctx.msqMigrateTables;
  q.SetSQL("select TableName\r\n  from T55SifTable\r\n  order by TableName");
  t.ctx.mscMeta.Open();
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(t.catalogue.Statements().back(),
            "select count(*) from (\r\nselect TableName\r\n  from T55SifTable\r\n  \r\n) q");
  EXPECT_EQ(q.Fields(0).AsString(), "tA");
  q.Next();
  q.Next();
  EXPECT_TRUE(q.Eof());
}

// A user added in lower case still conflicts with CREATE USER KESTREL, and the logged text masks
// what follows IDENTIFIED BY. The block ending in "/" runs as one statement, dropping TA, so the
// new TA has column B.
TEST_F(ConnectionsTest, FakeOracleEmulatesUsersAndTheTableDropBlock) {
  t.OpenOracle();
  t.oracle.AddUser("kestrel");
  t.ctx.RunScript("CREATE USER ANNA IDENTIFIED BY x;\r\nCREATE USER KESTREL IDENTIFIED BY y;");
  EXPECT_THAT(t.ErrorEntries(),
              ElementsAre(LoggedError{"CREATE USER KESTREL IDENTIFIED BY ********",
                                      "ORA-01920: user name 'KESTREL' conflicts with another "
                                      "user or role name"}));
  OraQuery& q = t.ctx.orasqQuery;
  q.SetSQL("SELECT Count(*) FROM all_users WHERE USERNAME = UPPER('anna')");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 1);

  t.oracle.Sql("create table TA (A int)");
  t.ctx.RunScript(
      "DECLARE irc INTEGER; BEGIN irc := 1; IF irc = 1 THEN EXECUTE IMMEDIATE 'DROP TABLE TA'; END IF; "
      "END;\r\n/\r\n"
      "create table TA (B varchar2(30) default ' ');\r\ndelete from TMISSING");
  EXPECT_THAT(t.ErrorEntries().back(),
              (LoggedError{"delete from TMISSING", "ORA-00942: table or view does not exist"}));
  EXPECT_EQ(t.oracle.Select("select * from TA").columns.at(0).name, "B");
}

TEST_F(ConnectionsTest, TablespaceListShowsFreeSpaceInItsDisplayFormat) {
  t.OpenOracle();
  t.oracle.SetTablespaces({{"USERS", 1234567.891}, {"DATA", 0.5}});
  OraQuery& q = t.ctx.orasqTablespace;
  // AfterOpen sets the format on the field once the query is open.
  q.AfterOpen = [](DataSet& ds) { ds.FieldByName("FreeMB").SetDisplayFormat("#,##0.00"); };
  q.Open();
  EXPECT_EQ(q.FieldByName("Tablespace").AsString(), "USERS");
  EXPECT_EQ(q.FieldByName("FreeMB").DisplayText(), "1,234,567.89");
  // Refresh keeps the same field objects, so the next row still shows two decimals, as 0.50.
  q.Refresh();  // fields, and so the format, stay
  q.Next();
  EXPECT_EQ(q.FieldByName("FreeMB").DisplayText(), "0.50");
}

TEST(NumberFormatTest, RoundsHalfAwayFromZeroAndGroupsThousands) {
  struct Case {
    Variant value;
    const char* format;
    const char* shown;
  };
  for (const Case& c :
       {Case{Decimal{"999.995"}, "#,##0.00", "1,000.00"}, Case{Decimal{"-1234.5"}, "#,##0.00", "-1,234.50"},
        Case{Decimal{"-0.001"}, "#,##0.00", "0.00"}, Case{0, "#,##0.00", "0.00"},
        Case{int64_t{1234567}, "#,##0", "1,234,567"}, Case{0.125, "0.00", "0.13"},
        Case{Decimal{"12345678901234567890.5"}, "#,##0.00", "12,345,678,901,234,567,890.50"},
        Case{Decimal{"5"}, "0.##", "5"}, Case{"text", "#,##0.00", "text"}})
    EXPECT_EQ(FormatNumber(c.value, c.format), c.shown) << DebugString(c.value) << " " << c.format;
}

}  // namespace
}  // namespace kestrel
