/*
 * Checks the command-line parser in five ways. A parameter table gives argument lists and the
 * autoRun, makeSnapshots and settings-path results each one must yield. A loop checks that
 * anything else is refused, with a message that names the argument. Other tests cover the help
 * forms, the usage line, /RESUME and /CHECK, and how the default settings path comes from the
 * program's own path.
 */
#include <gtest/gtest.h>

#include "shell/CommandLine.h"

namespace kestrel {
namespace {

// One row of the table: the arguments given, then the three values the parse must produce from
// them.
struct Case {
  std::vector<std::string> args;
  bool autoRun;
  bool makeSnapshots;
  std::string ini;
};

class CommandLineTest : public testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, Parses) {
  CommandLine cl = ParseCommandLine(GetParam().args);
  EXPECT_EQ(cl.autoRun, GetParam().autoRun);
  EXPECT_EQ(cl.makeSnapshots, GetParam().makeSnapshots);
  EXPECT_EQ(cl.iniFileName, GetParam().ini);
}

// Switch letters match in any case. With several /INI= the last one wins, so "/second.ini" is
// kept. Blanks and tabs around the path are trimmed, but blanks inside it stay. An empty /INI=
// leaves the path empty. Path bytes are passed through unchanged. A path longer than 1000
// characters is cut to its first 1000, so the trailing "cut" is dropped.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTest,
    testing::Values(Case{{}, false, false, ""}, Case{{"/A"}, true, false, ""},
                    Case{{"/a", "/vtd"}, true, true, ""},
                    Case{{"/ini=/srv/k/m.ini"}, false, false, "/srv/k/m.ini"},
                    Case{{"/INI=/first.ini", "/A", "/Ini=/second.ini"}, true, false, "/second.ini"},
                    Case{{"/INI=  /with blanks/m.ini \t"}, false, false, "/with blanks/m.ini"},
                    Case{{"/INI="}, false, false, ""},
                    // A path is bytes: Latin-1 is no UTF-8, and stays as given.
                    Case{{"/INI=/srv/caf\xE9.ini"}, false, false, "/srv/caf\xE9.ini"},
                    Case{{"/INI=" + std::string(1000, 'p') + "cut"}, false, false, std::string(1000, 'p')}));

TEST(CommandLineRefusalTest, AnythingElseIsRefusedNamingTheArgument) {
  // Each argument must exactly match a known switch, or it is refused. Refused here: dash forms,
  // leading or trailing blanks, a missing slash, unknown names, /INI without "=", a name with
  // extra letters, a colon in place of "=", and the empty string. "/A" comes first, so the refusal
  // is tied to the second argument. The message quotes that argument as given.
  for (const std::string arg :
       {"-A", "-VTD", "/A ", "/VTD ", "A", "/X", "/INI", "/INIX=/p", " /INI=/srv/k/m.ini", "/INI:/p", ""}) {
    try {
      ParseCommandLine({"/A", arg});
      ADD_FAILURE() << "accepted \"" << arg << '"';
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), "Unknown switch \"" + arg + "\"");
    }
  }
}

// Four help spellings set help. An ordinary switch leaves it unset. The usage line lists every
// switch in one fixed string.
TEST(CommandLineRefusalTest, HelpInItsThreeFormsAndTheUsageLine) {
  for (const char* arg : {"/?", "-h", "-H", "--help"}) EXPECT_TRUE(ParseCommandLine({arg}).help) << arg;
  EXPECT_FALSE(ParseCommandLine({"/A"}).help);
  EXPECT_EQ(
      UsageLine(),
      "MgrKestrel [/A] [/VTD] [/CHECK] [/PROBE] [/RESUME] [/SAMPLE[=<folder>[,rows=<n>]]] [/INI=<settings file>]");
}

// /RESUME is taken in any letter case. A longer name, or a dash in place of the slash, is refused
// even beside a valid /A.
TEST(ResumeSwitchTest, IsTakenInAnyLetterCaseAndOnlyWhole) {
  EXPECT_TRUE(ParseCommandLine({"/A", "/resume"}).resume);
  EXPECT_TRUE(ParseCommandLine({"/RESUME"}).resume);
  EXPECT_THROW(ParseCommandLine({"/RESUMEX", "/A"}), UsageError);
  EXPECT_THROW(ParseCommandLine({"-RESUME", "/A"}), UsageError);
}

// /CHECK combines with /VTD and /INI= without affecting them, and /CHECKS is not taken as /CHECK.
TEST(CommandLineCheckTest, CheckInAnyLetterCaseBesideTheOtherSwitches) {
  const CommandLine cl = ParseCommandLine({"/check", "/VTD", "/INI=/srv/k/m.ini"});
  EXPECT_TRUE(cl.check);
  EXPECT_TRUE(cl.makeSnapshots);
  EXPECT_EQ(cl.iniFileName, "/srv/k/m.ini");
  EXPECT_FALSE(ParseCommandLine({"/A"}).check);
  EXPECT_THROW(ParseCommandLine({"/CHECKS"}), UsageError);
}

// Only a dot in the last path segment counts as an extension, and it is replaced by ".ini". Dots
// in folder names are ignored. A name that only starts with a dot gets ".ini" appended:
// "/opt/.MgrKestrel" becomes "/opt/.MgrKestrel.ini".
TEST(DefaultIniPathTest, ReplacesOrAppendsTheExtension) {
  EXPECT_EQ(DefaultIniPath("/opt/kestrel/MgrKestrel"), "/opt/kestrel/MgrKestrel.ini");
  EXPECT_EQ(DefaultIniPath("/opt/kestrel/MgrKestrel.exe"), "/opt/kestrel/MgrKestrel.ini");
  EXPECT_EQ(DefaultIniPath("/opt/kestrel.5.5/MgrKestrel"), "/opt/kestrel.5.5/MgrKestrel.ini");
  EXPECT_EQ(DefaultIniPath("/opt/.MgrKestrel"), "/opt/.MgrKestrel.ini");
}

}  // namespace
}  // namespace kestrel
