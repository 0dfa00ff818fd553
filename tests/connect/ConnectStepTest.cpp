// The Connect step on the fakes: which password goes first and second, the retry, the failure
// lines, the session statements and the Open boxes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connect/ConnectStep.h"
#include "db/Password.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// The statements each Oracle connect runs, in this order. The test below compares the fake's whole
// statement log to this list, so both order and exact text matter.
const std::vector<std::string> kSessionStatements = {
    "alter session set NLS_SORT=BINARY_CI",
    "alter session set NLS_COMP=LINGUISTIC",
    "alter session set NLS_LENGTH_SEMANTICS=CHAR",
    "alter session set NLS_DATE_FORMAT = 'yyyy/mm/dd hh24:mi:ss'",
    "set constraints all deferred",
};

// Fixture with both connect boxes left as they start. The wrong-login test relies on that start
// state to connect both servers without ticking anything.
class ConnectStepTest : public ::testing::Test {
 protected:
  // Events are bound before the form is filled. Both panels get user AD with different passwords,
  // so every attempt shows which server's password it carried.
  ConnectStepTest() {
    BindConnectEvents(t.ctx);
    Form& f = t.ctx.form;
    f.eSQLServer.SetText("srv");
    f.eSQLDatabase.SetText("TESSARON");
    f.eSQLUsername.SetText("AD");
    f.eSQLPassword.SetText("Secret1");
    f.eORAHost.SetText("orahost");
    f.eORAUsername.SetText("AD");
    f.eORAPassword.SetText("Secret2");
  }
  TestContext t;
};

// One account: whether the typed password goes first or MakeDbPassword(...,true) does, and the
// connect mode expected.
struct AccountCase {
  const char* user;
  bool typedFirst;  // else the scrambled form
  ConnectMode mode;
};

TEST_F(ConnectStepTest, FirstPasswordAndModeFollowTheAccount) {
  // On SQL Server, sa in any letter case gets the typed password first. A leading blank makes it
  // another account, which gets the wrapped form.
  const AccountCase sqlCases[] = {
      {"sa", true, ConnectMode::Normal},
      {"SA", true, ConnectMode::Normal},
      {" sa", false, ConnectMode::Normal},
      {"AD", false, ConnectMode::Normal},
  };
  // On Oracle, sys in any case connects as SysDba with the typed password, and system gets the
  // typed password in Normal mode. A leading blank again makes an ordinary account.
  const AccountCase oraCases[] = {
      {"sys", true, ConnectMode::SysDba},    {"SyS", true, ConnectMode::SysDba},
      {" sys", false, ConnectMode::Normal},  {"system", true, ConnectMode::Normal},
      {"SYSTEM", true, ConnectMode::Normal}, {"AD", false, ConnectMode::Normal},
  };
  Form& f = t.ctx.form;
  // Oracle is off, so each SQL case makes exactly one attempt.
  f.cbConnectORA.SetChecked(false);
  for (const AccountCase& c : sqlCases) {
    SCOPED_TRACE(c.user);
    // Calls are cleared per case, so attempt [0] belongs to this case alone.
    t.sqlServer.ClearCalls();
    f.eSQLUsername.SetText(c.user);
    ConnectStep(t.ctx);
    ASSERT_EQ(t.sqlServer.ConnectAttempts().size(), 1u);
    const ConnectParams p = t.sqlServer.ConnectAttempts()[0];
    EXPECT_EQ(p.password, c.typedFirst ? "Secret1" : MakeDbPassword("Secret1", true));
    EXPECT_EQ(p.server, "srv");
    EXPECT_EQ(p.database, "TESSARON");
    EXPECT_EQ(p.username, c.user);  // not trimmed
  }
  f.cbConnectSQL.SetChecked(false);
  f.cbConnectORA.SetChecked(true);
  for (const AccountCase& c : oraCases) {
    SCOPED_TRACE(c.user);
    t.oracle.ClearCalls();
    f.eORAUsername.SetText(c.user);
    ConnectStep(t.ctx);
    ASSERT_EQ(t.oracle.ConnectAttempts().size(), 1u);
    const ConnectParams p = t.oracle.ConnectAttempts()[0];
    EXPECT_EQ(p.password, c.typedFirst ? "Secret2" : MakeDbPassword("Secret2", true));
    EXPECT_EQ(p.mode, c.mode);
    EXPECT_EQ(p.username, c.user);
  }
  // The Open box follows the Oracle session that the last case left open.
  EXPECT_TRUE(f.cbORAOpen.Checked());
  EXPECT_THAT(t.ErrorEntries(), IsEmpty());
}

// Each server refuses the first form, so ConnectStep retries once with MakeDbPassword(...,false).
// Both then connect and nothing is logged.
TEST_F(ConnectStepTest, WrongLoginIsRetriedOnceWithTheWrappedForm) {
  t.sqlServer.RefuseLogin(MakeDbPassword("Secret1", true));
  t.oracle.RefuseLogin(MakeDbPassword("Secret2", true));
  ConnectStep(t.ctx);

  auto passwords = [](const FakeServer& s) {
    std::vector<std::string> out;
    for (const ConnectParams& p : s.ConnectAttempts()) out.push_back(p.password);
    return out;
  };
  EXPECT_THAT(passwords(t.sqlServer),
              ElementsAre(MakeDbPassword("Secret1", true), MakeDbPassword("Secret1", false)));
  EXPECT_THAT(passwords(t.oracle),
              ElementsAre(MakeDbPassword("Secret2", true), MakeDbPassword("Secret2", false)));
  EXPECT_TRUE(t.ctx.mscSQL.Connected());
  EXPECT_TRUE(t.ctx.orasORA.Connected());
  EXPECT_TRUE(t.ctx.form.cbSQLOpen.Checked());
  EXPECT_TRUE(t.ctx.form.cbORAOpen.Checked());
  EXPECT_TRUE(t.ctx.FLog.Empty());
}

// Even sa, whose first try is the typed password, gets the false-wrapped form as its second.
TEST_F(ConnectStepTest, SaAlsoRetriesWithTheWrappedForm) {
  t.ctx.form.eSQLUsername.SetText("Sa");
  t.ctx.form.cbConnectORA.SetChecked(false);
  t.sqlServer.RefuseLogin("Secret1");
  ConnectStep(t.ctx);
  ASSERT_EQ(t.sqlServer.ConnectAttempts().size(), 2u);
  EXPECT_EQ(t.sqlServer.ConnectAttempts()[1].password, MakeDbPassword("Secret1", false));
  EXPECT_TRUE(t.ctx.mscSQL.Connected());
}

TEST_F(ConnectStepTest, SecondWrongLoginLeavesTheStep) {
  t.oracle.RefuseLogin(MakeDbPassword("Secret2", true));
  t.oracle.RefuseLogin(MakeDbPassword("Secret2", false));
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the DatabaseError.
  EXPECT_THROW(
      {
        try {
          ConnectStep(t.ctx);
        } catch (const DatabaseError& e) {
          EXPECT_THAT(e.what(), HasSubstr("ORA-01017"));
          throw;
        }
      },
      DatabaseError);
  // Two refusals stop the step after exactly two attempts, with the session closed.
  EXPECT_EQ(t.oracle.ConnectAttempts().size(), 2u);
  EXPECT_FALSE(t.ctx.orasORA.Connected());
  EXPECT_TRUE(t.ctx.FLog.Empty());
}

// A refusal with another code passes out with its text and native code 28000, after a single
// attempt.
TEST_F(ConnectStepTest, OtherLogOnErrorsAreNotRetried) {
  const std::string locked = "ORA-28000: the account is locked";
  t.oracle.RefuseLogin(MakeDbPassword("Secret2", true), locked, 28000);
  try {
    ConnectStep(t.ctx);
    FAIL() << "no error";
  } catch (const DatabaseError& e) {
    EXPECT_EQ(e.what(), locked);
    EXPECT_EQ(e.NativeCode(), 28000);
  }
  EXPECT_EQ(t.oracle.ConnectAttempts().size(), 1u);
}

// A failing SQL Server connect throws before Oracle is touched: the already open session gets no
// call at all.
TEST_F(ConnectStepTest, UnreachableSqlServerLeavesOracleAsItWas) {
  t.OpenOracle();
  t.oracle.ClearCalls();
  t.sqlServer.Unreachable("Unable to connect: Adaptive Server is unavailable or does not exist (srv)");
  EXPECT_THROW(ConnectStep(t.ctx), DatabaseError);
  EXPECT_EQ(t.sqlServer.ConnectAttempts().size(), 1u);
  EXPECT_TRUE(t.ctx.orasORA.Connected());
  EXPECT_THAT(t.oracle.Calls(), IsEmpty());
}

// Host, port and SID carry blanks, a tab and a line end. The expected server text shows them
// trimmed to "ora host:1521:XE".
TEST_F(ConnectStepTest, ConnectionStillClosedAfterOpenWritesTheFailureLinesWithoutThePassword) {
  Form& f = t.ctx.form;
  f.eORAHost.SetText(" ora host\t");
  f.eORAPort.SetText(" 1521 ");
  f.eORASID.SetText("XE\r\n");
  // Something closes each connection as soon as it opens, so both opens return without error.
  t.ctx.mscSQL.AfterConnect = [&] { t.ctx.mscSQL.Close(); };
  t.ctx.orasORA.AfterConnect = [&] { t.ctx.orasORA.Close(); };
  ConnectStep(t.ctx);

  // Each failure is framed by its own pair of separator lines, and the password appears only as
  // asterisks.
  EXPECT_THAT(t.LogLines(),
              ElementsAre(kSeparatorLine,
                          "Kestrel Error: MS SQL connection failed (Server:srv,Database:TESSARON,Username:AD,"
                          "Password:********)",
                          kSeparatorLine, kSeparatorLine,
                          "Kestrel Error: ORACLE connection failed (Server:ora host:1521:XE,Username:AD,"
                          "Password:********)",
                          kSeparatorLine));
  // No log line holds any part of either password.
  for (const std::string& line : t.LogLines()) {
    EXPECT_THAT(line, Not(HasSubstr("Secret")));
  }
}

// A failing session statement is logged with its text and message. The remaining statements still
// run, and the session stays open.
TEST_F(ConnectStepTest, OracleConnectRunsTheFiveSessionStatements) {
  t.ctx.form.cbConnectSQL.SetChecked(false);
  t.oracle.FailWhen("NLS_COMP", "ORA-12705: Cannot access NLS data files or invalid environment specified",
                    12705);
  ConnectStep(t.ctx);
  EXPECT_EQ(t.oracle.Statements(), kSessionStatements);
  EXPECT_EQ(t.ErrorEntries(),
            (std::vector<LoggedError>{
                {"alter session set NLS_COMP=LINGUISTIC",
                 "ORA-12705: Cannot access NLS data files or invalid environment specified"}}));
  EXPECT_TRUE(t.ctx.orasORA.Connected());
  // Only the host was set, so port 1521 and SID XE come from defaults, joined as host:port:SID.
  EXPECT_EQ(t.oracle.ConnectAttempts()[0].server, "orahost:1521:XE");
}

// Unticking both closes both open connections, clears both Open boxes and writes no log.
TEST_F(ConnectStepTest, BothUncheckedClosesBothAndLogsNothing) {
  t.OpenOracle();
  t.OpenSqlServer();
  ASSERT_TRUE(t.ctx.form.cbORAOpen.Checked());
  ASSERT_TRUE(t.ctx.form.cbSQLOpen.Checked());
  t.ctx.form.cbConnectSQL.SetChecked(false);
  t.ctx.form.cbConnectORA.SetChecked(false);
  ConnectStep(t.ctx);
  EXPECT_FALSE(t.ctx.mscSQL.Connected());
  EXPECT_FALSE(t.ctx.orasORA.Connected());
  EXPECT_FALSE(t.ctx.form.cbSQLOpen.Checked());
  EXPECT_FALSE(t.ctx.form.cbORAOpen.Checked());
  EXPECT_TRUE(t.ctx.FLog.Empty());
}

}  // namespace
}  // namespace kestrel
