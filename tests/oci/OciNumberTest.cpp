// NUMBER values in their documented variable-length form, both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/oci/OciNumber.h"

namespace kestrel::oci {
namespace {

struct Case {
  const char* text;
  std::vector<ub1> bytes;  // length byte first
};

class VarnumCases : public testing::TestWithParam<Case> {};

TEST_P(VarnumCases, TextAndBytesConvertBothWays) {
  const Case& c = GetParam();
  const auto encoded = TextToVarnum(c.text);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(std::vector<ub1>(encoded->begin(), encoded->begin() + c.bytes.size()), c.bytes);
  EXPECT_EQ(VarnumToText(c.bytes.data()), c.text);
}

INSTANTIATE_TEST_SUITE_P(Known, VarnumCases,
                         testing::Values(Case{"0", {1, 0x80}}, Case{"1", {2, 0xC1, 0x02}},
                                         Case{"-5", {3, 0x3E, 0x60, 0x66}}, Case{"100", {2, 0xC2, 0x02}},
                                         Case{"1000", {2, 0xC2, 0x0B}}, Case{"0.01", {2, 0xC0, 0x02}},
                                         Case{"0.5", {2, 0xC0, 0x33}},
                                         Case{"123.45", {4, 0xC2, 0x02, 0x18, 0x2E}},
                                         Case{"-123.45", {5, 0x3D, 0x64, 0x4E, 0x38, 0x66}}));

TEST(Varnum, KeepsEveryDigitOfWideNumbersAndNormalisesSpelling) {
  for (const char* text : {"12345678901234567890123456789012345678", "-0.000000000000000000000000000001",
                           "99999999999999999999999999999999999999",
                           "1"
                           "00000000000000000000"}) {
    const auto encoded = TextToVarnum(text);
    ASSERT_TRUE(encoded) << text;
    EXPECT_EQ(VarnumToText(encoded->data()), text);
  }
  EXPECT_EQ(VarnumToText(TextToVarnum("+007.50")->data()), "7.5");
  EXPECT_EQ(VarnumToText(TextToVarnum("1.5e3")->data()), "1500");
  EXPECT_EQ(VarnumToText(TextToVarnum("-.25")->data()), "-0.25");
}

TEST(Varnum, RefusesWhatNumberCannotHold) {
  for (const std::string& text : std::vector<std::string>
       {"", "-", "abc", "1.2.3", "1,5", "12e", "1e200", "1e126", "-1e130", "9." + std::string(40, '9') + "e125"})
    EXPECT_FALSE(TextToVarnum(text)) << text;
  // More digits than 20 base-100 ones are rounded, as Oracle stores them.
  EXPECT_EQ(VarnumToText(TextToVarnum("12345678901234567890123456789012345678951")->data()),
            "12345678901234567890123456789012345679000");
  // Beyond the top is Oracle's overflow; below the bottom is zero, as Oracle stores it.
  EXPECT_TRUE(NumberOverflows("1e126"));
  EXPECT_TRUE(NumberOverflows("-1e130"));
  EXPECT_FALSE(NumberOverflows("9.9e125"));
  EXPECT_FALSE(NumberOverflows("abc"));
  EXPECT_EQ(VarnumToText(TextToVarnum("1e-200")->data()), "0");
  EXPECT_EQ(VarnumToText(TextToVarnum("-9e-131")->data()), "0");
  EXPECT_EQ(VarnumToText(TextToVarnum("1e-130")->data()), "0." + std::string(129, '0') + "1");
  const ub1 infinity[] = {1, 0x00};
  EXPECT_THROW(VarnumToText(infinity), std::runtime_error);
  const ub1 positiveInfinity[] = {2, 0xFF, 101};
  EXPECT_THROW(VarnumToText(positiveInfinity), std::runtime_error);
}

// The ends of the range read back: at the top the exponent byte is 0xFF (0x00 when negative),
// which is no infinity while a digit follows.
TEST(Varnum, TheEndsOfTheRangeReadBack) {
  for (const std::string& text : std::vector<std::string>{"1" + std::string(125, '0'), "-1" + std::string(125, '0'),
                                 "9.9e125", "-9.9e125", "1e-129", "-1e-129"}) {
    const auto encoded = TextToVarnum(text);
    ASSERT_TRUE(encoded) << text;
    EXPECT_EQ(TextToVarnum(VarnumToText(encoded->data())), encoded) << text;
  }
  EXPECT_EQ((*TextToVarnum("1e125"))[1], 0xFF);
  EXPECT_EQ((*TextToVarnum("-1e125"))[1], 0x00);
}

}  // namespace
}  // namespace kestrel::oci
