// Exact decimal digits: what reads as a number, how it rounds, how it prints.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/DecimalDigits.h"

namespace kestrel {
namespace {

struct Case {
  const char* text;
  int scale;            // decimals kept
  const char* rounded;  // nullptr: no number
};

class Digits : public testing::TestWithParam<Case> {};

TEST_P(Digits, ReadRoundAndPrint) {
  const Case& c = GetParam();
  std::optional<DecimalDigits> d = ParseDigits(c.text);
  if (c.rounded == nullptr) {
    EXPECT_FALSE(d) << DigitsText(*d);
    return;
  }
  ASSERT_TRUE(d);
  RoundDigits(*d, d->point + c.scale);
  EXPECT_EQ(DigitsText(*d), c.rounded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Digits,
    testing::Values(Case{"1.005", 2, "1.01"}, Case{"1.004", 2, "1"}, Case{"-1.005", 2, "-1.01"},
                    Case{"9.995", 2, "10"}, Case{"-999.995", 2, "-1000"}, Case{"0.0049", 2, "0"},
                    Case{"-0.004", 2, "0"}, Case{"-0", 0, "0"}, Case{"+007.50", 5, "7.5"},
                    Case{"125", -1, "130"}, Case{"1.5e3", 0, "1500"}, Case{"25E-3", 3, "0.025"},
                    Case{"1e+2", 0, "100"}, Case{".5", 0, "1"}, Case{"5.", 0, "5"},
                    Case{"1e1001", 0, nullptr}, Case{"1e-1001", 0, nullptr}, Case{"", 0, nullptr},
                    Case{"-", 0, nullptr}, Case{".", 0, nullptr}, Case{"1e", 0, nullptr},
                    Case{"1.2.3", 0, nullptr}, Case{" 1", 0, nullptr}, Case{"1 ", 0, nullptr},
                    Case{"0x10", 0, nullptr}, Case{"1,5", 0, nullptr}));

TEST(ParseDigits, ReadsExponentsUpToItsLimitOrAnyWithout) {
  EXPECT_EQ(DigitsText(*ParseDigits("1e1000")), "1" + std::string(1000, '0'));
  EXPECT_EQ(ParseDigits("1e-1000")->point, -999);
  EXPECT_FALSE(ParseDigits("1e5000"));
  std::optional<DecimalDigits> d = ParseDigits("1e5000", std::nullopt);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->point, 5001);
  EXPECT_FALSE(ParseDigits("1e99999999999", std::nullopt));  // beyond an int
  // An exponent an int holds whose point would not: refused, not wrapped round.
  EXPECT_FALSE(ParseDigits("12e2147483647", std::nullopt));
  EXPECT_FALSE(ParseDigits("1e-2147483648", std::nullopt));
  EXPECT_TRUE(ParseDigits("0e2147483647", std::nullopt)->digits.empty());  // zero whatever the exponent
}

TEST(RoundDigits, KeepsSignificantDigits) {
  DecimalDigits d = *ParseDigits("123456.789");
  RoundDigits(d, 4);
  EXPECT_EQ(DigitsText(d), "123500");
  RoundDigits(d, -1);
  EXPECT_EQ(DigitsText(d), "0");
}

}  // namespace
}  // namespace kestrel
