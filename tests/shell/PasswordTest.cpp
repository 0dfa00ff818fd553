/*
 * Fixes the behaviour of the database password derivation. MakeDbPassword's scrambled form is a
 * leading letter, hexadecimal digits, then the password. Its wrapped form is prefix, password,
 * suffix. ScrambleText feeds each output byte into the key for the next byte. Fixed vectors pin
 * the built-in and a site derivation. The [Derivation] settings are loaded, described and
 * validated. The fixture resets the process-wide derivation after each test, because
 * LoadPasswordDerivation changes what every later call uses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "db/Password.h"
#include "shell/DerivationSettings.h"
#include "shell/IniFile.h"

namespace kestrel {
namespace {

// Each character adds three characters: two hexadecimal digits plus itself. The empty password
// gives 1 letter + 14 digits = 15. Growth stops at 30 once the password reaches five characters.
// Longer passwords keep the total at 30 by dropping digits. "Secret7" gives 30 - 1 - 7 = 22
// digits, and a 25-character password keeps 20 characters and 9 digits.
TEST(PasswordTest, ScrambledLengths) {
  const std::pair<std::string, size_t> cases[] = {
      {"", 15}, {"a", 18}, {"ab", 21}, {"abc", 24}, {"abcd", 27}, {"abcde", 30}, {std::string(25, 'q'), 30}};
  for (const auto& [password, length] : cases)
    EXPECT_EQ(MakeDbPassword(password, true).size(), length) << password;
}

// The wrapped empty password is a four-letter prefix and a three-letter suffix, each starting
// upper-case. It equals DefaultUserPassword.
TEST(PasswordTest, FormsOfTheEmptyPassword) {
  const std::string wrapped = MakeDbPassword("", false);
  EXPECT_TRUE(std::regex_match(wrapped, std::regex("[A-Z][a-z]{3}[A-Z][a-z]{2}"))) << wrapped;
  EXPECT_EQ(DefaultUserPassword(), wrapped);
  EXPECT_TRUE(std::regex_match(MakeDbPassword("", true), std::regex("[a-z][0-9A-F]{14}")));
  // The wrapped form puts the password between the same prefix and suffix.
  EXPECT_EQ(MakeDbPassword("Pw", false), wrapped.substr(0, 4) + "Pw" + wrapped.substr(4));
}

// The leading letter is the same as for the empty password, so it does not depend on the password.
TEST(PasswordTest, ShortPasswordKeepsAllDigitsThenThePassword) {
  const std::string s = MakeDbPassword("abcd", true);
  EXPECT_EQ(s.front(), MakeDbPassword("", true).front());
  EXPECT_TRUE(std::regex_match(s, std::regex("[a-z][0-9A-F]{22}abcd")));
}

TEST(PasswordTest, LongPasswordStructure) {
  const std::string p = "ABCDEFGHIJKLMNOPQRSTuvwxy";  // 25 characters
  const std::string s = MakeDbPassword(p, true);
  // Only the first 20 characters of the password appear, leaving 30 - 1 - 20 = 9 digits.
  EXPECT_TRUE(std::regex_match(s, std::regex("[a-z][0-9A-F]{9}ABCDEFGHIJKLMNOPQRST"))) << s;
  // Characters 21 to 25 reach only the hexadecimal digits.
  const std::string t = MakeDbPassword("ABCDEFGHIJKLMNOPQRST12345", true);
  EXPECT_EQ(s.front(), t.front());
  EXPECT_EQ(s.substr(10), t.substr(10));
  EXPECT_NE(s.substr(1, 9), t.substr(1, 9));
  // n = 7: the last 22 digits, then the password.
  EXPECT_TRUE(std::regex_match(MakeDbPassword("Secret7", true), std::regex("[a-z][0-9A-F]{22}Secret7")));
}

// Upper and lower case must give different results in both forms.
TEST(PasswordTest, LetterCaseCounts) {
  EXPECT_NE(MakeDbPassword("secret", true), MakeDbPassword("SECRET", true));
  EXPECT_NE(MakeDbPassword("secret", false), MakeDbPassword("SECRET", false));
}

// Bytes before a changed input byte stay the same. The changed byte and every byte after it
// differ, because each output byte changes the key used for the next. An empty input gives an
// empty output.
TEST(PasswordTest, ScrambleTextChainsThroughOutputBytes) {
  EXPECT_EQ(ScrambleText("", 0x1234), "");
  const std::string a = ScrambleText("abcdefgh", 0x1234);
  std::string changed = "abcdefgh";
  changed[3] = 'X';
  const std::string b = ScrambleText(changed, 0x1234);
  EXPECT_EQ(a.substr(0, 3), b.substr(0, 3));
  EXPECT_NE(a[3], b[3]);
  EXPECT_NE(a.substr(4), b.substr(4));
  // The first byte meets the key's high byte only.
  EXPECT_EQ(static_cast<unsigned char>(a[0]), static_cast<unsigned char>('a' ^ 0x12));
}

TEST(PasswordTest, ZeroByteStaysInTheResult) {
  // 0x12 against the key's high byte 0x12 scrambles to 0.
  const std::string text = {0x12, 'z'};
  // The embedded zero byte is kept, so the length stays 2. ScrambleToHex shows each byte as two
  // upper-case digits, starting with "00".
  const std::string s = ScrambleText(text, 0x1234);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0], '\0');
  const std::string hex = ScrambleToHex(text, 0x1234);
  EXPECT_EQ(hex.substr(0, 2), "00");
  EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9A-F]{4}")));
}

// Fixed vectors, computed once by a separate re-implementation of the derivation: a changed value,
// or a key that runs on the input byte instead of the output byte, changes them.
struct Vector {
  const char* password;
  const char* scrambled;
  const char* wrapped;
};

// The field order is scramble key, multiplier, addend, prefix, suffix, leading letter. Loading the
// same six keys from the settings file gives the same "Secret7" result as this value.
const PasswordDerivation kSite{0x0102, 33333, 4242, "Ramo", "Dax", 'q'};

// The built-in PasswordDerivation{} gives leading letter k and the Kstr...Tss wrapping. Non-ASCII
// password bytes pass through both forms unchanged.
TEST(PasswordTest, FixedVectorsOfTheBuiltInAndOfSiteValues) {
  const Vector builtIn[] = {
      {"", "k00466C56B3D747", "KstrTss"},
      {"a", "k00466C56860FB858a", "KstraTss"},
      {"Secret7", "k55D5452D922Q350246P744Khegem0", "KstrSecret7Tss"},
      {"ABCDEFGHIJKLMNOPQRSTuvwxy", "k7BBAD3D1AABCDEFGHIJKLMNOPQRST", "KstrABCDEFGHIJKLMNOPQRSTuvwxyTss"},
      {"p\xe8\x9aw0rd", "k5697F8772482EB3FE2420Bp\xe8\x9aw0rd", "Kstrp\xe8\x9aw0rdTss"},
  };
  const Vector site[] = {
      {"", "q53E0FF33F47975", "RamoDax"},
      {"a", "q53E0FF33D10FC688a", "RamoaDax"},
      {"Secret7", "q38X714481W27K9505Q6Y3GJjjckl5", "RamoSecret7Dax"},
      {"ABCDEFGHIJKLMNOPQRSTuvwxy", "q29E3DC54DABCDEFGHIJKLMNOPQRST", "RamoABCDEFGHIJKLMNOPQRSTuvwxyDax"},
      {"p\xe8\x9aw0rd", "q33C04E7926C42D697C0B12p\xe8\x9aw0rd", "Ramop\xe8\x9aw0rdDax"},
  };
  for (const Vector& v : builtIn) {
    EXPECT_EQ(MakeDbPassword(v.password, true, PasswordDerivation{}), v.scrambled) << v.password;
    EXPECT_EQ(MakeDbPassword(v.password, false, PasswordDerivation{}), v.wrapped) << v.password;
  }
  for (const Vector& v : site) {
    EXPECT_EQ(MakeDbPassword(v.password, true, kSite), v.scrambled) << v.password;
    EXPECT_EQ(MakeDbPassword(v.password, false, kSite), v.wrapped) << v.password;
  }
  // 'a' XOR 0x12 = 0x61 ^ 0x12 = 0x73, so all three results start with 73. Changing byte 3 keeps
  // "73C967" and alters everything after it. kSite's other values change bytes 1 onward even with
  // the same key 0x1234.
  EXPECT_EQ(ScrambleToHex("abcdefgh", 0x1234, PasswordDerivation{}), "7384DE3371766ADC");
  EXPECT_EQ(ScrambleToHex("abcXefgh", 0x1234, PasswordDerivation{}), "732DCACCC75CE03C");
  EXPECT_EQ(ScrambleToHex("abcdefgh", 0x1234, kSite), "73D99BF2AD50B31E");
}

// The settings file's values become the ones every derivation of the run uses, the default user
// password included.
class DerivationSettingsTest : public ::testing::Test {
 protected:
  // Restores the built-in derivation so later tests are unaffected, then deletes the file.
  void TearDown() override {
    UsePasswordDerivation(PasswordDerivation{});
    std::filesystem::remove(path_);
  }
  // Rewrites the same file each time: a [Connect] section, then [Derivation] holding the given
  // text. Returns the path.
  std::string Write(const std::string& derivation) {
    std::ofstream(path_) << "[Connect]\r\nORAUsername=sys\r\n[Derivation]\r\n" << derivation;
    return path_.string();
  }
  // The process id in the name keeps concurrently running test processes from sharing the file.
  std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / ("kestrel-derivation-" + std::to_string(::getpid()) + ".ini");
};

// LoadPasswordDerivation finds the file through an /INI= argument, even with other switches beside
// it. The program path is the fallback. Changing only Prefix also changes the scrambled digits
// ("k193C..." instead of built-in "k0046..."), while k and Tss stay.
TEST_F(DerivationSettingsTest, SiteValuesReplaceTheBuiltInOnes) {
  const std::string ini = Write(
      "ScrambleKey=0x0102\r\nMultiplier=33333\r\nAddend=4242\r\nPrefix=Ramo\r\nSuffix=Dax\r\n"
      "LeadingLetter=q\r\n");
  LoadPasswordDerivation({"/a", "/INI=" + ini}, "/opt/kestrel/MgrKestrel");
  EXPECT_EQ(MakeDbPassword("Secret7", true), "q38X714481W27K9505Q6Y3GJjjckl5");
  EXPECT_EQ(DefaultUserPassword(), "RamoDax");
  // A missing key keeps its built-in value; a missing section or file keeps them all.
  LoadPasswordDerivation({"/INI=" + Write("Prefix=Ramo\r\n")}, "/opt/kestrel/MgrKestrel");
  EXPECT_EQ(MakeDbPassword("a", false), "RamoaTss");
  EXPECT_EQ(MakeDbPassword("a", true), "k116O551J6770O9P0g");
  // A missing file brings back every built-in value, replacing the earlier load.
  LoadPasswordDerivation({"/INI=" + (path_.string() + ".missing")}, "/opt/kestrel/MgrKestrel");
  EXPECT_EQ(DefaultUserPassword(), "KstrTss");
}

// The values in effect are named, never shown.
TEST_F(DerivationSettingsTest, TheValuesInEffectAreNamedWithoutTheirValues) {
  // The description names which keys came from the file, but never their values. Addend is listed
  // before Prefix although the file lists them the other way round. An empty section, or a missing
  // file, reads as all built-in.
  const std::string all = Write(
      "ScrambleKey=0x0102\r\nMultiplier=33333\r\nAddend=4242\r\nPrefix=Ramo\r\nSuffix=Dax\r\n"
      "LeadingLetter=q\r\n");
  EXPECT_EQ(DerivationInEffect(IniFile(all)), "Password derivation: all six values from [Derivation] of " + all);
  const std::string some = Write("Prefix=Ramo\r\nAddend=4242\r\n");
  EXPECT_EQ(DerivationInEffect(IniFile(some)),
            "Password derivation: Addend, Prefix from [Derivation] of " + some + ", the others built-in");
  EXPECT_EQ(DerivationInEffect(IniFile(Write(""))), "Password derivation: the built-in values");
  EXPECT_EQ(DerivationInEffect(IniFile(path_.string() + ".missing")), "Password derivation: the built-in values");
}

// Each malformed value throws DerivationError. The message holds the offending line and the file
// path. Numbers must be unsigned 16-bit, decimal or 0x. The prefix and suffix must be four and
// three ASCII letters. The leading letter must be exactly one lower-case ASCII letter.
TEST_F(DerivationSettingsTest, ValueOutsideItsFormNamesTheKeyAndTheForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"ScrambleKey=65536", "ScrambleKey=65536 is not an unsigned 16-bit integer"},
      {"Multiplier=-1", "Multiplier=-1 is not an unsigned 16-bit integer"},
      {"Addend=", "Addend= is not an unsigned 16-bit integer"},
      {"Addend=0x", "Addend=0x is not an unsigned 16-bit integer"},
      {"Prefix=kstr", "Prefix=kstr is not a word of four ASCII letters, the first upper-case"},
      {"Prefix=KStr", "Prefix=KStr is not a word of four ASCII letters"},
      {"Prefix=Kst", "Prefix=Kst is not a word of four ASCII letters"},
      {"Suffix=Tssx", "Suffix=Tssx is not a word of three ASCII letters"},
      {"Suffix=T\xc3\xa9s", "is not a word of three ASCII letters"},
      {"LeadingLetter=K", "LeadingLetter=K is not one lower-case ASCII letter"},
      {"LeadingLetter=kk", "LeadingLetter=kk is not one lower-case ASCII letter"},
  };
  for (const auto& [line, message] : cases) {
    const std::string ini = Write(std::string(line) + "\r\n");
    try {
      ReadDerivation(IniFile(ini));
      ADD_FAILURE() << line << " was accepted";
    } catch (const DerivationError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(message));
      EXPECT_THAT(e.what(), ::testing::HasSubstr(ini));
    }
  }
  // Upper bounds and hexadecimal digits in either case are inside the forms.
  PasswordDerivation d =
      ReadDerivation(IniFile(Write("ScrambleKey=0xfFfF\r\nMultiplier=65535\r\nAddend=0\r\n")));
  EXPECT_EQ(d.scrambleKey, 0xFFFF);
  EXPECT_EQ(d.multiplier, 65535);
  EXPECT_EQ(d.addend, 0);
}

}  // namespace
}  // namespace kestrel
