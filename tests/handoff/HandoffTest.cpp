// Client settings rewrite and client launch: the two keys written key by key into an existing
// file, the placeholder server, a file that cannot be written, and the launch arguments.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "handoff/ClientLaunch.h"
#include "handoff/ClientSettings.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

TEST(TessaronIniStepTest, WritesServerAndSchemaKeepingEveryOtherLine) {
  TestContext t;
  t.WriteFile("Tessaron.ini",
              "[General]\r\nLanguage=SI\r\n[Database]\r\nServerName=mssql01\r\nTimeout=30\r\n"
              "[Print]\r\nPrinter=HP\r\n");
  Form& f = t.ctx.form;
  f.beMigrateTessaronIni.SetText(t.PathOf("Tessaron.ini"));
  f.eORADatabaseName.SetText("sales");
  t.ctx.orasORA.Server = "db1:1521:XE";  // as Connect sets it from host, port and SID

  TessaronIniStep(t.ctx);

  EXPECT_EQ(t.ReadFile("Tessaron.ini"),
            "[General]\r\nLanguage=SI\r\n[Database]\r\nServerName=db1:1521:XE\r\nTimeout=30\r\n"
            "DataBaseName=sales\r\n[Print]\r\nPrinter=HP\r\n");
  EXPECT_TRUE(f.cbMigrateTessaronIniDone.Checked());
}

TEST(TessaronIniStepTest, NewFileGetsThePlaceholderServerWhenConnectHasNotRun) {
  TestContext t;
  t.ctx.form.beMigrateTessaronIni.SetText(t.PathOf("new client.ini"));

  TessaronIniStep(t.ctx);

  EXPECT_EQ(t.ReadFile("new client.ini"), std::string("[Database]\r\nServerName=") + kPlaceholderOraServer +
                                              "\r\nDataBaseName=Mirotek55\r\n");
}

TEST(TessaronIniStepTest, UnwritableFileRaisesAndLeavesDone) {
  TestContext t;
  const std::string path = t.PathOf("no such folder/Tessaron.ini");
  t.ctx.form.beMigrateTessaronIni.SetText(path);

  try {
    TessaronIniStep(t.ctx);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
  }
  EXPECT_FALSE(t.ctx.form.cbMigrateTessaronIniDone.Checked());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(FinishStepTest, OpensTheClientWithTheSettingsPathUnquoted) {
  TestContext t;
  Form& f = t.ctx.form;
  f.beFinishTessaronExe.SetText("/opt/Mirotek/Tessaron55.ORA.exe");
  f.beMigrateTessaronIni.SetText("/home/ad/My Settings/Tessaron.ini");

  FinishStep(t.ctx);

  using Open = std::pair<std::string, std::string>;
  EXPECT_EQ(
      t.ui.shellOpens,
      (std::vector<Open>{{"/opt/Mirotek/Tessaron55.ORA.exe", "/INI=/home/ad/My Settings/Tessaron.ini"}}));
  EXPECT_TRUE(f.cbFinishTessaronExeDone.Checked());
  EXPECT_TRUE(t.LogLines().empty());
}

}  // namespace
}  // namespace kestrel
