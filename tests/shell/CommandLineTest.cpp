#include <gtest/gtest.h>

#include "shell/CommandLine.h"

namespace kestrel {
namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTest,
    testing::Values(
        Case{{}, false, false, ""}, Case{{"/A"}, true, false, ""}, Case{{"/a", "/vtd"}, true, true, ""},
        Case{{"-A", "-VTD", "/A ", "/VTD ", "A"}, false, false, ""},  // dash, or a blank inside quotes
        Case{{"/ini=/srv/k/m.ini"}, false, false, "/srv/k/m.ini"},
        Case{{" /INI=/srv/k/m.ini"}, false, false, ""},
        Case{{"/INI=/first.ini", "/A", "/Ini=/second.ini"}, true, false, "/second.ini"},
        Case{{"/INI=  /with blanks/m.ini \t"}, false, false, "/with blanks/m.ini"},
        Case{{"/INI="}, false, false, ""}, Case{{"/INIX=/p"}, false, false, ""},
        Case{{"/INI=" + std::string(1000, 'p') + "cut"}, false, false, std::string(1000, 'p')}));

TEST(CommandLineCheckTest, CheckInAnyLetterCaseBesideTheOtherSwitches) {
  const CommandLine cl = ParseCommandLine({"/check", "/VTD", "/INI=/srv/k/m.ini"});
  EXPECT_TRUE(cl.check);
  EXPECT_TRUE(cl.makeSnapshots);
  EXPECT_EQ(cl.iniFileName, "/srv/k/m.ini");
  EXPECT_FALSE(ParseCommandLine({"/A"}).check);
  EXPECT_FALSE(ParseCommandLine({"/CHECKS", "CHECK"}).check);
}

TEST(DefaultIniPathTest, ReplacesOrAppendsTheExtension) {
  EXPECT_EQ(DefaultIniPath("/opt/kestrel/MgrKestrel"), "/opt/kestrel/MgrKestrel.ini");
  EXPECT_EQ(DefaultIniPath("/opt/kestrel/MgrKestrel.exe"), "/opt/kestrel/MgrKestrel.ini");
  EXPECT_EQ(DefaultIniPath("/opt/kestrel.5.5/MgrKestrel"), "/opt/kestrel.5.5/MgrKestrel.ini");
  EXPECT_EQ(DefaultIniPath("/opt/.MgrKestrel"), "/opt/.MgrKestrel.ini");
}

}  // namespace
}  // namespace kestrel
