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

// ServerName is replaced where it stands, and DataBaseName is appended at the end of [Database],
// just before [Print]. Every other line keeps its text and position.
TEST(TessaronIniStepTest, WritesServerAndSchemaKeepingEveryOtherLine) {
  TestContext t;
  t.WriteFile("Tessaron.ini",
              "[General]\r\nLanguage=SI\r\n[Database]\r\nServerName=mssql01\r\nTimeout=30\r\n"
              "[Print]\r\nPrinter=HP\r\n");
  Form& f = t.ctx.form;
  f.beMigrateTessaronIni.SetText(t.PathOf("Tessaron.ini"));
  f.eORADatabaseName.SetText("sales");
  // Server is set directly, in the form Connect would give it.
  t.ctx.orasORA.Server = "db1:1521:XE";  // as Connect sets it from host, port and SID

  TessaronIniStep(t.ctx);

  EXPECT_EQ(t.ReadFile("Tessaron.ini"),
            "[General]\r\nLanguage=SI\r\n[Database]\r\nServerName=db1:1521:XE\r\nTimeout=30\r\n"
            "DataBaseName=sales\r\n[Print]\r\nPrinter=HP\r\n");
  // A successful write checks the step's done box.
  EXPECT_TRUE(f.cbMigrateTessaronIniDone.Checked());
}

// When the file does not exist and Server was never set, a new file is written with a [Database]
// section, kPlaceholderOraServer, and Mirotek55 from the schema field that was left untouched.
TEST(TessaronIniStepTest, NewFileGetsThePlaceholderServerWhenConnectHasNotRun) {
  TestContext t;
  t.ctx.form.beMigrateTessaronIni.SetText(t.PathOf("new client.ini"));

  TessaronIniStep(t.ctx);

  EXPECT_EQ(t.ReadFile("new client.ini"), std::string("[Database]\r\nServerName=") + kPlaceholderOraServer +
                                              "\r\nDataBaseName=Mirotek55\r\n");
}

// A missing folder makes the step throw an error that names the path, the system error text and
// the settings key that chose the path. The done box stays unchecked and no file is created.
TEST(TessaronIniStepTest, UnwritableFileRaisesAndLeavesDone) {
  TestContext t;
  const std::string path = t.PathOf("no such folder/Tessaron.ini");
  t.ctx.form.beMigrateTessaronIni.SetText(path);

  try {
    TessaronIniStep(t.ctx);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path +
                                         ": No such file or directory (the client settings file named by "
                                         "MigrateTessaronIniText in the settings file)");
  }
  EXPECT_FALSE(t.ctx.form.cbMigrateTessaronIniDone.Checked());
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The text in UTF-16, low byte first, after its mark, as Windows saves it.
std::string Utf16LE(const std::u16string& text) {
  // The output starts with the two-byte mark FF FE, then each code unit as its low byte followed
  // by its high byte; for example, 'A' (0x0041) gives 0x41, 0x00.
  std::string out("\xFF\xFE");
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Files with a UTF-8 mark or a UTF-16 mark are rewritten in their own encoding; the UTF-32 file
// must be refused and left as it was.
TEST(TessaronIniStepTest, KeepsTheFilesEncodingOrRefusesOneItCannotWrite) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // "" when the step must refuse and leave the file as it was
  };
  const Case cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBF[Database]\r\n",
       "\xEF\xBB\xBF[Database]\r\nServerName=db1:1521:XE\r\nDataBaseName=\xC5\xA1ola\r\n"},
      {"UTF-16", Utf16LE(u"[Database]\r\n"),
       Utf16LE(u"[Database]\r\nServerName=db1:1521:XE\r\nDataBaseName=\u0161ola\r\n")},
      {"UTF-32", std::string("\xFF\xFE\0\0[\0\0\0", 8), ""},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh context and folder, so one case's file never affects the next.
    TestContext t;
    t.WriteFile("Tessaron.ini", c.before);
    t.ctx.form.beMigrateTessaronIni.SetText(t.PathOf("Tessaron.ini"));
    // The same name bytes are given in every case; each expected result shows them written in that
    // file's own encoding.
    t.ctx.form.eORADatabaseName.SetText("\xC5\xA1ola");
    t.ctx.orasORA.Server = "db1:1521:XE";
    if (c.after.empty()) {
      EXPECT_THROW(TessaronIniStep(t.ctx), std::runtime_error) << c.name;
      EXPECT_EQ(t.ReadFile("Tessaron.ini"), c.before) << c.name;
      EXPECT_FALSE(t.ctx.form.cbMigrateTessaronIniDone.Checked()) << c.name;
    } else {
      TessaronIniStep(t.ctx);
      EXPECT_EQ(t.ReadFile("Tessaron.ini"), c.after) << c.name;
    }
  }
}

// There is exactly one shell open, and its argument is "/INI=" plus the settings path with its
// blank left unquoted. The done box is checked and nothing is logged.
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
