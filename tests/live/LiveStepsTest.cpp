// The Connect, Create Tables and Copy Rows steps against a real SQL Server and a real Oracle (see
// LiveServers.h); skipped when the servers are not named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connect/ConnectStep.h"
#include "db/Password.h"
#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "live/LiveServers.h"
#include "live/LiveTypes.h"
#include "live/LiveValues.h"
#include "support/TestContext.h"
#include "tables/CopyRows.h"
#include "tables/CreateTables.h"

namespace kestrel::live {
namespace {

constexpr const char* kTypedPassword = "Live2026x";

std::vector<Row> ReadAll(Connection& c, const std::string& sql) {
  auto stmt = c.Prepare(sql);
  auto rs = stmt->Query();
  std::vector<Row> rows;
  for (Row r; rs->Next(r);) rows.push_back(r);
  return rows;
}

std::string EntriesText(const TestContext& t) {
  std::string s;
  for (const LoggedError& e : t.ErrorEntries()) s += e.statement + " -> " + e.message + "\n";
  return s;
}

// A SQL Server login whose password is the wrapped form of the typed one: the scrambled form is
// refused ("Login failed for user"), and the Connect step opens with the wrapped form.
TEST(LiveConnectStepTest, SqlServerRetriesWithTheWrappedPassword) {
  KESTREL_LIVE_SQLSERVER_OR_SKIP(server);
  auto admin = ConnectSqlServer(server);
  const std::string drop =
      "IF EXISTS (SELECT 1 FROM sys.database_principals WHERE name = N'kestrel_live_retry') "
      "DROP USER kestrel_live_retry; "
      "IF EXISTS (SELECT 1 FROM sys.server_principals WHERE name = N'kestrel_live_retry') "
      "DROP LOGIN kestrel_live_retry";
  admin->Execute(drop);
  admin->Execute("CREATE LOGIN kestrel_live_retry WITH PASSWORD = N'" +
                 MakeDbPassword(kTypedPassword, false) + "', CHECK_POLICY = OFF");
  admin->Execute("CREATE USER kestrel_live_retry FOR LOGIN kestrel_live_retry");

  TestContext t;
  auto driver = MakeOdbcDriver(server.connectionTemplate);
  t.ctx.SetDrivers({&t.oracle, driver.get(), nullptr});
  Form& f = t.ctx.form;
  f.cbConnectSQL.SetChecked(true);
  f.cbConnectORA.SetChecked(false);
  f.eSQLServer.SetText(server.server);
  f.eSQLDatabase.SetText(server.database);
  f.eSQLUsername.SetText("kestrel_live_retry");
  f.eSQLPassword.SetText(kTypedPassword);
  ConnectStep(t.ctx);
  EXPECT_TRUE(t.ctx.mscSQL.Connected());
  EXPECT_TRUE(t.LogLines().empty()) << EntriesText(t);
  t.ctx.mscSQL.Close();
  admin->Execute(drop);
}

// The same on Oracle ("ORA-01017", then the wrapped form), and the wizard's default account sys
// logs on as SYSDBA with its typed password; each log-on runs the five session statements.
TEST(LiveConnectStepTest, OracleRetriesWithTheWrappedPasswordAndSysIsSysdba) {
  KESTREL_LIVE_ORACLE_OR_SKIP(oracle);
  const size_t c1 = oracle.server.find(':'), c2 = oracle.server.find(':', c1 + 1);
  if (c1 == std::string::npos || c2 == std::string::npos)
    GTEST_SKIP() << "KESTREL_LIVE_ORACLE does not name host:port:SID";
  auto admin = ConnectOracle(oracle);
  ScratchSchema user(*admin, "KESTREL_LIVE_RETRY", MakeDbPassword(kTypedPassword, false));

  TestContext t;
  BindConnectEvents(t.ctx);
  auto driver = MakeOciDriver(oracle.clientLibrary);
  t.ctx.SetDrivers({driver.get(), &t.sqlServer, nullptr});
  Form& f = t.ctx.form;
  f.cbConnectSQL.SetChecked(false);
  f.cbConnectORA.SetChecked(true);
  f.eORAHost.SetText(oracle.server.substr(0, c1));
  f.eORAPort.SetText(oracle.server.substr(c1 + 1, c2 - c1 - 1));
  f.eORASID.SetText(oracle.server.substr(c2 + 1));
  f.eORAUsername.SetText("KESTREL_LIVE_RETRY");
  f.eORAPassword.SetText(kTypedPassword);
  ConnectStep(t.ctx);
  EXPECT_TRUE(t.ctx.orasORA.Connected());
  EXPECT_TRUE(t.ErrorEntries().empty()) << EntriesText(t);
  t.ctx.orasORA.Close();

  if (!oracle.sysdba()) return;
  f.eORAUsername.SetText(oracle.username);
  f.eORAPassword.SetText(oracle.password);
  ConnectStep(t.ctx);
  ASSERT_TRUE(t.ctx.orasORA.Connected());
  EXPECT_EQ(Plain(ReadAll(t.ctx.orasORA.Conn(), "SELECT SYS_CONTEXT('USERENV', 'ISDBA') FROM DUAL")[0][0]),
            "TRUE");
  EXPECT_TRUE(t.ErrorEntries().empty()) << EntriesText(t);
  t.ctx.orasORA.Close();
}

// Every SQL Server type through Create Tables and Copy Rows into its Oracle column, read back
// from Oracle: the values as written, NULL as NULL, the 10 MB memo whole.
TEST(LiveCopyTest, EveryTypeReachesItsOracleColumn) {
  KESTREL_LIVE_SQLSERVER_OR_SKIP(server);
  KESTREL_LIVE_ORACLE_OR_SKIP(oracle);
  auto sqlAdmin = ConnectSqlServer(server);
  MakeSqlServerTable(*sqlAdmin);
  auto oraAdmin = ConnectOracle(oracle);
  ScratchSchema schema(*oraAdmin, "KESTREL_LIVE_COPY", "Kl1ve_Copy");

  TestContext t;
  BindConnectEvents(t.ctx);
  auto sqlDriver = MakeOdbcDriver(server.connectionTemplate);
  auto oraDriver = MakeOciDriver(oracle.clientLibrary);
  t.ctx.SetDrivers({oraDriver.get(), sqlDriver.get(), nullptr});
  t.ctx.mscSQL.Server = server.server;
  t.ctx.mscSQL.Database = server.database;
  t.ctx.mscSQL.Username = server.username;
  t.ctx.mscSQL.Password = server.password;
  t.ctx.mscSQL.Open();
  t.ctx.orasORA.Server = oracle.server;
  t.ctx.orasORA.Username = oracle.username;
  t.ctx.orasORA.Password = oracle.password;
  t.ctx.orasORA.Mode = oracle.sysdba() ? ConnectMode::SysDba : ConnectMode::Normal;
  t.ctx.orasORA.Open();
  t.ctx.orasORA.SetSchema(schema.Name());

  std::vector<Row> structures;
  int position = 0;
  for (const LiveType& type : LiveTypes())
    structures.push_back(
        {kLiveTable, ++position, type.column, type.oraType, type.oraSize, type.oraDec, "", ""});
  t.WriteStructuresSnapshot(structures);
  t.WriteSnapshot("MigrateTables.vtd", {{"TableName"}, {{kLiveTable}}});
  CreateTablesStep(t.ctx);
  CopyRowsStep(t.ctx);
  EXPECT_TRUE(t.ErrorEntries().empty()) << EntriesText(t);

  auto rows = ReadAll(t.ctx.orasORA.Conn(), "SELECT * FROM " + schema.Name() + ".TKESTRELLIVE ORDER BY ANID");
  t.ctx.orasORA.Close();
  t.ctx.mscSQL.Close();
  DropSqlServerTable(*sqlAdmin, kLiveTable);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), LiveTypes().size());
  for (size_t i = 0; i < rows[0].size(); ++i) {
    const LiveType& type = LiveTypes()[i];
    const std::string actual = Plain(rows[0][i]);
    EXPECT_TRUE(Matches(type, actual))
        << type.sqlServerType << " in " << type.oraType << ": " << actual.substr(0, 100);
    const std::string column = type.column;
    if (column == "acMemo") {
      EXPECT_TRUE(rows[1][i].kind() == Variant::Kind::Text && rows[1][i].text() == TenMegabyteMemo())
          << "memo of " << Plain(rows[1][i]).size() << " bytes";
    } else if (column != "anId") {
      EXPECT_TRUE(rows[1][i].IsNull()) << type.sqlServerType;
    }
  }
}

}  // namespace
}  // namespace kestrel::live
