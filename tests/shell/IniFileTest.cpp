/*
 * Tests the settings file and the readers built on it. The first save must write every form key
 * into its section, in order, with owner-only permissions. An edit must change only its own line.
 * Values are read by Windows rules, with integer-based booleans. A failed write must leave the
 * file untouched. Each file's encoding and line breaks are kept on rewrite. The fixture gives each
 * test a fresh TempDir, and Write and Read work on whole files, so every case starts from exact
 * bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

#include "base/FileIO.h"
#include "db/Password.h"
#include "shell/Config.h"
#include "shell/Form.h"
#include "shell/IniFile.h"
#include "shell/Settings.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

// Returns the permission bits, including setuid, setgid and sticky, by masking st_mode with 07777.
// If stat fails, a test failure is recorded and the zeroed struct yields 0.
unsigned Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Path() resolves a name inside the test's own folder, and Write and Read always act on
// settings.ini there.
class IniFileTest : public testing::Test {
 protected:
  std::string Path(const std::string& name = "settings.ini") const { return dir.Path() + name; }
  void Write(const std::string& text) { WriteFileAtomically(Path(), text); }
  std::string Read() const { return ReadWholeFile(Path()); }
  TempDir dir;
};

// Saving a new form into a file that does not exist yet creates [Connect], [Create], [Migrate] and
// [Finish] in that order, with CRLF line endings. The values come from the Form constructor's host
// and default user password.
TEST_F(IniFileTest, FirstCloseWritesEveryKeyInItsSectionAndOrder) {
  Form form("HOST", DefaultUserPassword());
  IniFile ini(Path(), IniFile::Permissions::OwnerOnly);
  SaveSettings(ini, form);
  // The path key FinishTessaronExe is written after [Finish] exists and lands at the end of [Migrate].
  EXPECT_EQ(
      Read(),
      "[Connect]\r\nConnectSQL=1\r\nConnectORA=1\r\nSQLServer=HOST\r\nSQLDatabase=Mirotek55\r\n"
      "SQLUsername=AD\r\nSQLPassword=\r\nORAHost=HOST\r\nORAPort=1521\r\nORASID=XE\r\n"
      "ORAUsername=sys\r\nORAPassword=" +
          DefaultUserPassword() +
          "\r\n"
          "[Create]\r\nCreateORAUser=1\r\nCreateORAUserAll=1\r\nCreateORADatabase=1\r\n"
          "ORAUserUsername=AD\r\nORAUserPassword=\r\neORADatabaseName=Mirotek55\r\n"
          "[Migrate]\r\nMigrateTablesCreateTables=1\r\nMigrateTablesCopyRows=1\r\n"
          "MigrateTablesCreateIndexes=1\r\nMigrateTablesCreateRIs=1\r\nMigrateProgramSupportObjects=1\r\n"
          "MigrateProgramSQLObjects=1\r\nMigrateProgramSQLis=1\r\nMigrateValidation=1\r\n"
          "MigrateTessaronIni=1\r\nMigrateTessaronIniText=C:\\Windows\\Tessaron.ini\r\n"
          "FinishTessaronExe=C:\\Mirotek\\Tessaron55.ORA.exe\r\n"
          "[Finish]\r\nFinishTessaronExe=1\r\n");
  // OwnerOnly gives a newly created file mode 0600.
  EXPECT_EQ(Mode(Path()), 0600u);

  // Read back into a form that differs everywhere, it gives the same values.
  Form other("ELSEWHERE", "x");
  other.cbFinishTessaronExe.SetChecked(false);
  other.beFinishTessaronExe.SetText("y");
  // FinishTessaronExe holds the checkbox in [Finish] and the path in [Migrate]. Loading must tell
  // the two apart by section, and both values come back.
  LoadSettings(ini, other);
  EXPECT_EQ(other.eSQLServer.Text(), "HOST");
  EXPECT_EQ(other.eORAPassword.Text(), DefaultUserPassword());
  EXPECT_TRUE(other.cbFinishTessaronExe.Checked());
  EXPECT_EQ(other.beFinishTessaronExe.Text(), "C:\\Mirotek\\Tessaron55.ORA.exe");
}

TEST_F(IniFileTest, WritesTouchOnlyTheirKey) {
  // The input has lower-case section and key names, spaces around "=", a foreign key, a comment, a
  // blank line, and a last section with no final newline. Its bare \n line breaks must survive the
  // edits.
  Write("; kept comment\n[connect]\nconnectsql = 0\nForeign=keep me\n\n[Other]\nx=1\n[Create]\nA=1");
  IniFile ini(Path());
  ini.WriteString("Connect", "ConnectSQL", "1");        // replaced where it stands
  ini.WriteString("Connect", "SQLServer", "srv");       // appended after the section's last line
  ini.WriteString("Create", "B", "2");                  // section ends the file without a line break
  ini.WriteString("Finish", "FinishTessaronExe", "0");  // new section at the end
  // The replaced line takes the key name as written and loses its spaces. The appended key goes
  // before the blank line, not after it. A newline is added after "A=1" before "B=2" is placed.
  EXPECT_EQ(Read(),
            "; kept comment\n[connect]\nConnectSQL=1\nForeign=keep me\nSQLServer=srv\n\n[Other]\nx=1\n"
            "[Create]\nA=1\nB=2\n[Finish]\nFinishTessaronExe=0\n");
}

// Section and key names match regardless of case. Blanks around the key and the value are trimmed,
// and one pair of enclosing double quotes is removed. An empty value is returned as empty, not as
// the default.
TEST_F(IniFileTest, ReadsValuesAsWindowsDoes) {
  Write("[A]\r\n  Key  =  spaced value  \r\nQuoted=\"q v\"\r\nEmpty=\r\nLong=" + std::string(3000, 'x') +
        "\r\n[a]\r\nLater=no\r\n");
  IniFile ini(Path());
  EXPECT_EQ(ini.ReadString("a", "KEY", "d"), "spaced value");
  EXPECT_EQ(ini.ReadString("A", "Quoted", "d"), "q v");
  EXPECT_EQ(ini.ReadString("A", "Empty", "d"), "");
  // A 3000-character value comes back cut to 2047 characters.
  EXPECT_EQ(ini.ReadString("A", "Long", "d").size(), 2047u);
  EXPECT_EQ(ini.ReadString("A", "Later", "d"), "d");  // only the first section of a name counts
  EXPECT_EQ(ini.ReadString("B", "Key", "d"), "d");
  // A file that does not exist gives the default, with no error.
  EXPECT_EQ(IniFile(Path("missing.ini")).ReadString("A", "Key", "d"), "d");
}

// Any decimal or 0x/0X hexadecimal integer reads as true when non-zero, including "2" and "-1".
// Every other text gives the default, so its result flips with the default. Besides words and the
// empty value, this covers "1.5", a bare "0x" and the eleven-digit "99999999999".
TEST_F(IniFileTest, BooleanForms) {
  struct Case {
    const char* stored;
    bool whenDefaultOff;
    bool whenDefaultOn;
  };
  const Case cases[] = {
      {"1", true, true},
      {"0", false, false},
      {"2", true, true},
      {"0x1", true, true},
      {"0X0", false, false},
      {"-1", true, true},
      {"word", false, true},
      {"", false, true},
      {"1.5", false, true},
      {"0x", false, true},
      {"99999999999", false, true},
  };
  for (const Case& c : cases) {
    Write(std::string("[S]\nK=") + c.stored + "\n");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadBool("S", "K", false), c.whenDefaultOff) << '"' << c.stored << '"';
    EXPECT_EQ(ini.ReadBool("S", "K", true), c.whenDefaultOn) << '"' << c.stored << '"';
  }
}

// A refused write must throw and leave the old bytes. Writing below a path whose parent is a
// regular file must fail with the system's error text.
TEST_F(IniFileTest, UnwritableFileFailsAndStaysUnchanged) {
  Write("[S]\nK=1\n");
  ::chmod(Path().c_str(), 0400);
  IniFile readOnly(Path());
  if (::geteuid() != 0) {  // root writes whatever the permissions say
    EXPECT_THROW(readOnly.WriteString("S", "K", "0"), std::runtime_error);
    EXPECT_EQ(Read(), "[S]\nK=1\n");
  }
  const std::string noFolder = Path("settings.ini") + "/below.ini";  // a file is no folder
  IniFile ini(noFolder);
  try {
    ini.WriteString("S", "K", "0");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The message is the target path followed by the system error description.
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + noFolder + ": Not a directory");
  }
}

// OwnerOnly narrows an existing 0644 file to 0600 when it writes. Keep leaves a 0640 file at 0640
// after a write.
TEST_F(IniFileTest, PermissionsOfTheFileWritten) {
  Write("[S]\nK=1\n");
  ::chmod(Path().c_str(), 0644);
  IniFile(Path(), IniFile::Permissions::OwnerOnly).WriteString("S", "K", "0");
  EXPECT_EQ(Mode(Path()), 0600u);  // narrowed

  ::chmod(Path().c_str(), 0640);
  IniFile(Path(), IniFile::Permissions::Keep).WriteString("S", "K", "1");
  EXPECT_EQ(Mode(Path()), 0640u);
}

// The text in UTF-16, low byte first, after its mark, as Windows saves it.
std::string Utf16LE(const std::u16string& text) {
  // Starts with the FF FE mark, then writes each 16-bit unit as its low byte followed by its high
  // byte.
  std::string out("\xFF\xFE");
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Each case reads SQLServer, writes the same value back, and adds SQLDatabase. The result must
// keep the file's mark, encoding and line-break style. The original bytes must stay, with only the
// new line appended.
TEST_F(IniFileTest, FileIsReadAndWrittenBackInItsOwnEncoding) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      // The mark used to hide the first section, and the close appended a second [Connect].
      {"UTF-8 with its mark", "\xEF\xBB\xBF[Connect]\r\nSQLServer=s\xC3\xA9rvr\r\n",
       "\xEF\xBB\xBF[Connect]\r\nSQLServer=s\xC3\xA9rvr\r\nSQLDatabase=db\r\n"},
      {"UTF-16", Utf16LE(u"[Connect]\r\nSQLServer=s\u00E9rvr\r\n"),
       Utf16LE(u"[Connect]\r\nSQLServer=s\u00E9rvr\r\nSQLDatabase=db\r\n")},
      {"ANSI bytes", "[Connect]\nSQLServer=s\xE9rvr\n", "[Connect]\nSQLServer=s\xE9rvr\nSQLDatabase=db\n"},
  };
  for (const Case& c : cases) {
    Write(c.before);
    IniFile ini(Path());
    // Files with a mark return the value as UTF-8. The unmarked file returns its byte as stored,
    // with no conversion.
    EXPECT_EQ(ini.ReadString("Connect", "SQLServer", "default"),
              std::string(c.name) == "ANSI bytes" ? "s\xE9rvr" : "s\xC3\xA9rvr")
        << c.name;
    // WriteStrings applies several key writes in one pass over the file.
    ini.WriteStrings({{"Connect", "SQLServer", ini.ReadString("Connect", "SQLServer", "")},
                      {"Connect", "SQLDatabase", "db"}});
    EXPECT_EQ(Read(), c.after) << c.name;
  }
}

// Each case is a file the reader cannot interpret. Reads give the default, and any write throws.
// The file's bytes stay exactly as they were.
TEST_F(IniFileTest, FileInAnEncodingItCannotWriteIsLeftAsItIs) {
  const std::string cases[] = {
      std::string("\xFF\xFE\0\0[\0\0\0", 8),  // UTF-32
      std::string("\xFF\xFE[\0S", 5),         // UTF-16 cut in the middle of a character
      std::string("[\0S\0]\0", 6),            // UTF-16 without its mark
  };
  for (const std::string& bytes : cases) {
    Write(bytes);
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
    EXPECT_THROW(ini.WriteString("S", "K", "1"), std::runtime_error);
    EXPECT_EQ(Read(), bytes);
  }
  // Text that is no UTF-8 cannot go into a UTF-16 file.
  Write(Utf16LE(u"[S]\r\n"));
  // The value is not valid UTF-8, so it cannot be converted for a UTF-16 file. The write throws
  // and the file is unchanged.
  EXPECT_THROW(IniFile(Path()).WriteString("S", "K", "caf\xE9"), std::runtime_error);
  EXPECT_EQ(Read(), Utf16LE(u"[S]\r\n"));
}

// Config::Read takes values from the [Oracle], [SQLServer] and [Catalogue] sections. Keys missing
// from the file fall back to Config::Defaults.
TEST_F(IniFileTest, ConfigSectionsAreReadWithBuildDefaults) {
  Write(
      "[Oracle]\nClientLibrary=/opt/oracle/libclntsh.so.19.1\n[SQLServer]\nConnectionString=DSN=src\n"
      "[Catalogue]\nServer=meta\nPassword=pw\n");
  Config c = Config::Read(IniFile(Path()));
  Config d = Config::Defaults();
  EXPECT_EQ(c.oracleClientLibrary, "/opt/oracle/libclntsh.so.19.1");
  EXPECT_EQ(c.sqlServerConnectionTemplate, "DSN=src");
  EXPECT_EQ(c.catalogueServer, "meta");
  EXPECT_EQ(c.cataloguePassword, "pw");
  EXPECT_EQ(c.catalogueDatabase, d.catalogueDatabase);
  EXPECT_EQ(c.catalogueUsername, d.catalogueUsername);
  EXPECT_TRUE(c.verifyContent);  // on when the key is absent
}

// Only "0" turns the content verification off; the key is read, never written.
TEST_F(IniFileTest, VerifyContentIsOnUnlessItIsZero) {
  // Blanks around "0" still switch verification off. An empty value, or a file without the key,
  // leaves it on.
  for (const auto& [text, on] :
       std::vector<std::pair<std::string, bool>>{{"[Migrate]\nVerifyContent=0\n", false},
                                                 {"[Migrate]\nVerifyContent= 0 \n", false},
                                                 {"[Migrate]\nVerifyContent=1\n", true},
                                                 {"[Migrate]\nVerifyContent=\n", true},
                                                 {"[Migrate]\nCopyRows=0\n", true}}) {
    Write(text);
    EXPECT_EQ(Config::Read(IniFile(Path())).verifyContent, on) << text;
  }
}

// A step box reads as the window reads it: any integer, decimal or hexadecimal, non-zero checked;
// only a value that is no integer is unclear.
TEST_F(IniFileTest, StepBoxesReadAsIntegersAndOnlyNonIntegersAreUnclear) {
  // Each case gives a stored value, whether it should be reported as unclear, and the checkbox
  // state for a clear value. "00" and "0x0" are zero. "1.0", "0x" and words are unclear.
  const struct {
    const char* value;
    bool unclear;
    bool checked;
  } cases[] = {{"0", false, false},    {"1", false, true},   {"0x0", false, false}, {"00", false, false},
               {"0x1", false, true},   {"2", false, true},   {"-1", false, true},   {"no", true, false},
               {"false", true, false}, {"yes", true, false}, {"1.0", true, false},  {"0x", true, false}};
  // UnclearStepBoxes lists the boxes whose value is not an integer. For clear values, the loaded
  // checkbox must match. For unclear values, only the report is checked.
  for (const auto& c : cases) {
    Write(std::string("[Connect]\nConnectORA=") + c.value + "\n");
    IniFile ini(Path(), IniFile::Permissions::OwnerOnly);
    EXPECT_EQ(UnclearStepBoxes(ini).size(), c.unclear ? 1U : 0U) << c.value;
    Form form("HOST", DefaultUserPassword());
    LoadSettings(ini, form);
    if (!c.unclear) {
      EXPECT_EQ(form.cbConnectORA.Checked(), c.checked) << c.value;
    }
  }
}

}  // namespace
}  // namespace kestrel
