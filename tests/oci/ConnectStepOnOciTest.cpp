// The Connect step's Oracle half on the OCI driver: what the client library receives and the
// wrong-password retry, which depends on Oracle's own "ORA-01017" text reaching the step.
#include <gmock/gmock.h>

#include "OciTestSupport.h"
#include "connect/ConnectStep.h"
#include "db/Password.h"
#include "db/oci/OciDeclarations.h"
#include "support/TestContext.h"

namespace kestrel::test {
namespace {

class ConnectStepOnOci : public OciTest {
 protected:
  // Each test starts from this Oracle form (SQL Server unchecked, host with surrounding blanks,
  // port 1521, SID ORCL, password Secret2) and sets the username itself.
  void SetUp() override {
    OciTest::SetUp();
    BindConnectEvents(t.ctx);
    Form& f = t.ctx.form;
    f.cbConnectSQL.SetChecked(false);
    // The blanks are deliberate: the first test's connect string holds HOST=orahost, so the step
    // must trim the host.
    f.eORAHost.SetText(" orahost ");
    f.eORAPort.SetText("1521");
    f.eORASID.SetText("ORCL");
    f.eORAPassword.SetText("Secret2");
  }
  void TearDown() override {
    // Closes the Oracle session before the base teardown, since most tests leave it connected.
    t.ctx.orasORA.Close();
    OciTest::TearDown();
  }
  // Lets a test swap in its own Oracle driver, such as one whose client library cannot load.
  void UseDriver(Driver& oracle) { t.ctx.SetDrivers({&oracle, &t.sqlServer, &t.catalogue}); }

  TestContext t;
};

TEST_F(ConnectStepOnOci, SysLogsOnAsSysDbaAndTheSessionStatementsRun) {
  // The account is lowercase while the form says "Sys"; the test expects the logon to succeed
  // regardless and in SYSDBA mode.
  OciStandin_AddAccount("sys", "Secret2");
  UseDriver(*driver);
  t.ctx.form.eORAUsername.SetText("Sys");
  ConnectStep(t.ctx);
  EXPECT_TRUE(t.ctx.orasORA.Connected());
  EXPECT_EQ(Record().sessionMode, oci::OCI_SYSDBA);
  EXPECT_STREQ(Record().connectString,
               "(DESCRIPTION=(CONNECT_TIMEOUT=10)(TRANSPORT_CONNECT_TIMEOUT=10)"
               "(ADDRESS=(PROTOCOL=TCP)(HOST=orahost)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))");
  // Seven statements: two from the driver, five from the step; any extra statement on the connect
  // path changes this count.
  EXPECT_EQ(Record().executes, 2u + 5u) << "the driver's number format and character-set query, then the "
                                           "five session statements";
  EXPECT_STREQ(OciStandin_SessionSetting("NLS_DATE_FORMAT"), "yyyy/mm/dd hh24:mi:ss");
  EXPECT_TRUE(t.ErrorEntries().empty());
  EXPECT_TRUE(t.LogLines().empty()) << "a Unicode database gives no warning";
}

TEST_F(ConnectStepOnOci, ADatabaseCharacterSetThatLosesTextIsWarnedOfInTheRunLog) {
  // Neither set is AL32UTF8, so one warning line is expected, yet the connect still succeeds.
  OciStandin_SetCharacterSets("WE8ISO8859P15", "AL16UTF16");
  UseDriver(*driver);
  t.ctx.form.eORAUsername.SetText("scott");
  t.ctx.form.eORAPassword.SetText("Tiger");
  OciStandin_AddAccount("scott", MakeDbPassword("Tiger", true).c_str());
  ConnectStep(t.ctx);
  ASSERT_TRUE(t.ctx.orasORA.Connected());
  ASSERT_EQ(t.LogLines().size(), 1u);
  EXPECT_THAT(t.LogLines()[0], testing::StartsWith("Kestrel Warning: the Oracle database character set is "
                                                   "WE8ISO8859P15, not AL32UTF8."));
  EXPECT_EQ(t.ctx.FLog.Failures(), 0) << "a warning, not a failure";
}

TEST_F(ConnectStepOnOci, RefusedScrambledPasswordIsRetriedWithTheWrappedForm) {
  // The account holds the form made with false, so the step's first logon gets ORA-01017 and only
  // its retry with the other form connects.
  OciStandin_AddAccount("AD", MakeDbPassword("Secret2", false).c_str());
  UseDriver(*driver);
  t.ctx.form.eORAUsername.SetText("AD");
  ConnectStep(t.ctx);
  EXPECT_TRUE(t.ctx.orasORA.Connected());
  EXPECT_EQ(Record().sessionMode, oci::OCI_DEFAULT);
}

TEST_F(ConnectStepOnOci, MissingClientLibraryReachesTheUserNamed) {
  // Making the driver succeeds; the missing library surfaces only when the step connects, as a
  // runtime_error naming the path.
  auto missing = MakeOciDriver("/nonexistent/libclntsh.so");
  UseDriver(*missing);
  t.ctx.form.eORAUsername.SetText("system");
  try {
    ConnectStep(t.ctx);
    FAIL() << "connected without a client library";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(),
                testing::HasSubstr("Cannot load the Oracle client library \"/nonexistent/libclntsh.so\""));
  }
  EXPECT_FALSE(t.ctx.orasORA.Connected());
}

}  // namespace
}  // namespace kestrel::test
