#include <gtest/gtest.h>

#include <regex>

#include "db/Password.h"

namespace kestrel {
namespace {

TEST(PasswordTest, ScrambledLengths) {
  const std::pair<std::string, size_t> cases[] = {
      {"", 15}, {"a", 18}, {"ab", 21}, {"abc", 24}, {"abcd", 27}, {"abcde", 30}, {std::string(25, 'q'), 30}};
  for (const auto& [password, length] : cases)
    EXPECT_EQ(MakeDbPassword(password, true).size(), length) << password;
}

TEST(PasswordTest, FormsOfTheEmptyPassword) {
  const std::string wrapped = MakeDbPassword("", false);
  EXPECT_TRUE(std::regex_match(wrapped, std::regex("[A-Z][a-z]{3}[A-Z][a-z]{2}"))) << wrapped;
  EXPECT_EQ(DefaultUserPassword(), wrapped);
  EXPECT_TRUE(std::regex_match(MakeDbPassword("", true), std::regex("[a-z][0-9A-F]{14}")));
  // The wrapped form puts the password between the same prefix and suffix.
  EXPECT_EQ(MakeDbPassword("Pw", false), wrapped.substr(0, 4) + "Pw" + wrapped.substr(4));
}

TEST(PasswordTest, ShortPasswordKeepsAllDigitsThenThePassword) {
  const std::string s = MakeDbPassword("abcd", true);
  EXPECT_EQ(s.front(), MakeDbPassword("", true).front());
  EXPECT_TRUE(std::regex_match(s, std::regex("[a-z][0-9A-F]{22}abcd")));
}

TEST(PasswordTest, LongPasswordStructure) {
  const std::string p = "ABCDEFGHIJKLMNOPQRSTuvwxy";  // 25 characters
  const std::string s = MakeDbPassword(p, true);
  EXPECT_TRUE(std::regex_match(s, std::regex("[a-z][0-9A-F]{9}ABCDEFGHIJKLMNOPQRST"))) << s;
  // Characters 21 to 25 reach only the hexadecimal digits.
  const std::string t = MakeDbPassword("ABCDEFGHIJKLMNOPQRST12345", true);
  EXPECT_EQ(s.front(), t.front());
  EXPECT_EQ(s.substr(10), t.substr(10));
  EXPECT_NE(s.substr(1, 9), t.substr(1, 9));
  // n = 7: the last 22 digits, then the password.
  EXPECT_TRUE(std::regex_match(MakeDbPassword("Secret7", true), std::regex("[a-z][0-9A-F]{22}Secret7")));
}

TEST(PasswordTest, LetterCaseCounts) {
  EXPECT_NE(MakeDbPassword("secret", true), MakeDbPassword("SECRET", true));
  EXPECT_NE(MakeDbPassword("secret", false), MakeDbPassword("SECRET", false));
}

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
  const std::string s = ScrambleText(text, 0x1234);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0], '\0');
  const std::string hex = ScrambleToHex(text, 0x1234);
  EXPECT_EQ(hex.substr(0, 2), "00");
  EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9A-F]{4}")));
}

}  // namespace
}  // namespace kestrel
