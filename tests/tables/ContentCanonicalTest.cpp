// The canonical form of the content verification, and its digest: what counts as the same value
// in Oracle and in SQL Server.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "tables/ContentCanonical.h"
#include "tables/ContentDigest.h"

namespace kestrel {
namespace {

ColumnInfo Col(FieldType type, int size = 0, int precision = 0, int scale = 0) {
  ColumnInfo c;
  c.type = type;
  c.size = size;
  c.precision = precision;
  c.scale = scale;
  return c;
}

const ColumnInfo kVarchar = Col(FieldType::String, 40);
const ColumnInfo kClob = Col(FieldType::Memo);
const ColumnInfo kNumber10_2 = Col(FieldType::Decimal, 0, 10, 2);
const ColumnInfo kNumber = Col(FieldType::Decimal, 0, 0, -127);
const ColumnInfo kNumber9 = Col(FieldType::Integer, 0, 9, 0);
const ColumnInfo kDate = Col(FieldType::DateTime, 7);
const ColumnInfo kStamp3 = Col(FieldType::DateTime, 11, 0, 3);
const ColumnInfo kBlob = Col(FieldType::Blob);
const ColumnInfo kDouble = Col(FieldType::Float, 8);

struct Case {
  const char* what;
  ColumnInfo source, oracle;
  Variant value;
  std::optional<std::string> canonical;
};

class CanonicalForm : public testing::TestWithParam<Case> {};

// Each value of the source side as the canonical form has it; the Oracle side goes the same way.
TEST_P(CanonicalForm, OfASourceValue) {
  const Case& c = GetParam();
  EXPECT_EQ(Canonical(CanonicalRuleFor(c.source, c.oracle), c.value, true), c.canonical);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CanonicalForm,
    testing::Values(
        Case{"trailing blanks cut", kVarchar, kVarchar, "ab  ", "ab"},
        Case{"leading blanks kept", kVarchar, kVarchar, "  ab", "  ab"},
        Case{"blank-only is one blank", kVarchar, kVarchar, "   ", " "},
        Case{"empty is NULL", kVarchar, kVarchar, "", std::nullopt},
        Case{"NULL", kVarchar, kVarchar, Variant(), std::nullopt},
        Case{"fixed char padded", Col(FieldType::FixedChar, 5), Col(FieldType::FixedChar, 5), "ab   ", "ab"},
        Case{"long text whole", Col(FieldType::Memo), kClob, "ab  ", "ab  "},
        Case{"long empty is NULL", Col(FieldType::Memo), kClob, "", std::nullopt},
        Case{"scale rounds half up", Col(FieldType::Decimal, 0, 19, 6), kNumber10_2, Decimal{"1.235000"},
             "1.24"},
        Case{"scale rounds half away from zero", Col(FieldType::Decimal), kNumber10_2, Decimal{"-1.235"},
             "-1.24"},
        Case{"rounding to zero has no sign", Col(FieldType::Decimal), kNumber10_2, Decimal{"-0.001"}, "0"},
        Case{"zeros dropped", Col(FieldType::Decimal), kNumber, Decimal{"0010.500"}, "10.5"},
        Case{"number without precision kept", Col(FieldType::Decimal), kNumber, Decimal{"1.23456789012345"},
             "1.23456789012345"},
        Case{"NUMBER keeps 20 base-100 digits", Col(FieldType::Decimal), kNumber,
             Decimal{"1.234567890123456789012345678901234567891"}, "1.23456789012345678901234567890123456789"},
        Case{"FLOAT keeps 38 digits", Col(FieldType::Decimal), Col(FieldType::Decimal, 0, 126, -127),
             Decimal{"1.23456789012345678901234567890123456789"}, "1.2345678901234567890123456789012345679"},
        Case{"FLOAT(5) keeps two digits", Col(FieldType::Decimal), Col(FieldType::Decimal, 0, 5, -127),
             Decimal{"123.45"}, "120"},
        Case{"FLOAT(5) rounds an integer", Col(FieldType::LargeInt), Col(FieldType::Decimal, 0, 5, -127),
             Variant(int64_t{-789}), "-790"},
        Case{"32-bit integer clamped", Col(FieldType::Integer), kNumber9, Variant(int64_t{1000000000}),
             "999999999"},
        Case{"32-bit integer clamped below", Col(FieldType::Integer), kNumber9, Variant(int64_t{-1000000000}),
             "-999999999"},
        Case{"64-bit integer not clamped", Col(FieldType::LargeInt), kNumber, Variant(int64_t{1000000000}),
             "1000000000"},
        Case{"minus zero is zero", Col(FieldType::Decimal), kNumber, Decimal{"-0"}, "0"},
        Case{"plain decimal within the scale", Col(FieldType::Decimal), kNumber10_2, Decimal{"-0.05"}, "-0.05"},
        Case{"negative scale rounds a decimal", Col(FieldType::Decimal), Col(FieldType::Decimal, 0, 5, -1),
             Decimal{"125"}, "130"},
        Case{"negative scale rounds an integer", Col(FieldType::LargeInt), Col(FieldType::Decimal, 0, 5, -1),
             Variant(int64_t{-125}), "-130"},
        Case{"boolean as a number", Col(FieldType::Boolean), kNumber9, Variant(true), "1"},
        Case{"number held as text", kVarchar, kNumber10_2, " 3.14159", "3.14"},
        Case{"float to NUMBER exact", Col(FieldType::Float), kNumber, Variant(0.25), "0.25"},
        Case{"float to NUMBER as its shortest decimal", Col(FieldType::Float), kNumber, Variant(1e23),
             "1" + std::string(23, '0')},
        Case{"float at NUMBER's top", Col(FieldType::Float), kNumber, Variant(-1e125),
             "-1" + std::string(125, '0')},
        Case{"float at NUMBER's bottom", Col(FieldType::Float), kNumber, Variant(1e-129),
             "0." + std::string(128, '0') + "1"},
        Case{"float to BINARY_DOUBLE", Col(FieldType::Float), kDouble, Variant(0.1), "0.1"},
        Case{"below NUMBER's range is zero", Col(FieldType::Float), kNumber, Variant(1e-200), "0"},
        Case{"below NUMBER's range, at a scale", Col(FieldType::Float), kNumber10_2, Variant(-1e-200), "0"},
        Case{"BINARY_DOUBLE keeps what NUMBER cannot", Col(FieldType::Float), kDouble, Variant(1e-200), "1e-200"},
        Case{"DATE cuts the fraction", Col(FieldType::DateTime), kDate,
             DateTime{2024, 5, 6, 7, 8, 9, 999000000}, "2024-05-06 07:08:09"},
        Case{"TIMESTAMP(3) rounds", Col(FieldType::DateTime), kStamp3,
             DateTime{2024, 5, 6, 7, 8, 9, 123456789}, "2024-05-06 07:08:09.123"},
        Case{"TIMESTAMP(3) rounds into the next year", Col(FieldType::DateTime), kStamp3,
             DateTime{2023, 12, 31, 23, 59, 59, 999600000}, "2024-01-01 00:00:00"},
        Case{"TIMESTAMP rounds over the Gregorian switch", Col(FieldType::DateTime), kStamp3,
             DateTime{1582, 10, 4, 23, 59, 59, 999600000}, "1582-10-15 00:00:00"},
        Case{"TIMESTAMP rounds into a Julian leap day", Col(FieldType::DateTime), kStamp3,
             DateTime{1500, 2, 28, 23, 59, 59, 999600000}, "1500-02-29 00:00:00"},
        Case{"binary whole", kBlob, kBlob, Bytes{std::string("\0\1 ", 3)}, std::string("\0\1 ", 3)},
        Case{"empty binary is NULL", kBlob, kBlob, Bytes{""}, std::nullopt}),
    [](const auto& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// Oracle's own value comes out as the source's does: a NUMBER read as an integer or a decimal,
// a CHAR read padded.
TEST(CanonicalFormOfOracle, MeetsTheSourceForm) {
  const CanonicalRule number = CanonicalRuleFor(Col(FieldType::Integer), kNumber9);
  EXPECT_EQ(Canonical(number, Variant(int64_t{999999999}), false), "999999999");
  // The clamp belongs to the source: an Oracle value above nine digits stays as it is.
  EXPECT_EQ(Canonical(number, Variant(int64_t{1000000000}), false), "1000000000");
  const CanonicalRule fixed = CanonicalRuleFor(kVarchar, Col(FieldType::FixedChar, 6));
  EXPECT_EQ(Canonical(fixed, Variant("ab    "), false), Canonical(fixed, Variant("ab"), true));
}

TEST(CanonicalFormShown, QuotesTextsAndCutsAtAHundredCharacters) {
  const CanonicalRule text = CanonicalRuleFor(kVarchar, kVarchar);
  EXPECT_EQ(ShownCanonical(text, std::nullopt), "NULL");
  EXPECT_EQ(ShownCanonical(text, " "), "' '");
  EXPECT_EQ(ShownCanonical(text, std::string(100, 'x')), "'" + std::string(100, 'x') + "'");
  // Characters, not bytes: 101 two-byte letters show 100 of them.
  std::string czech;
  for (int i = 0; i < 101; ++i) czech += "\xC4\x8D";
  EXPECT_EQ(ShownCanonical(text, czech), "'" + czech.substr(0, 200) + "'...");
  EXPECT_EQ(ShownCanonical(CanonicalRuleFor(kBlob, kBlob), std::string("\x01\xAB", 2)), "0x01AB");
  EXPECT_EQ(ShownCanonical(CanonicalRuleFor(kNumber, kNumber10_2), "-1.5"), "-1.5");
}

// The digest does not depend on the order of the rows, parts merge into the whole, and a row
// taken out leaves the digest of the others; NULL and the empty text hash apart.
TEST(ContentDigestTest, OrderFreeMergeableAndRemovable) {
  const std::vector<std::vector<std::optional<std::string>>> rows = {
      {"1", "a"}, {"2", std::nullopt}, {"3", ""}, {"4", "a"}, {"1", "a"}};
  ContentDigest forward, backward, first, second;
  for (size_t i = 0; i < rows.size(); ++i) {
    forward.Add(HashCanonicalValues(rows[i]));
    backward.Add(HashCanonicalValues(rows[rows.size() - 1 - i]));
    (i % 2 == 0 ? first : second).Add(HashCanonicalValues(rows[i]));
  }
  EXPECT_EQ(forward, backward);
  first.Merge(second);
  EXPECT_EQ(first, forward);
  EXPECT_EQ(forward.rows, 5);

  ContentDigest withoutLast;
  for (size_t i = 0; i + 1 < rows.size(); ++i) withoutLast.Add(HashCanonicalValues(rows[i]));
  forward.Remove(HashCanonicalValues(rows.back()));
  EXPECT_EQ(forward, withoutLast);

  EXPECT_NE(HashCanonicalValues({std::nullopt}), HashCanonicalValues({""}));
  EXPECT_NE(HashCanonicalValues({"ab", "c"}), HashCanonicalValues({"a", "bc"}));
  // A duplicated row does not cancel itself out.
  ContentDigest twice, once;
  twice.Add(HashCanonicalValues(rows[0]));
  twice.Add(HashCanonicalValues(rows[0]));
  once.Add(HashCanonicalValues(rows[1]));
  once.Add(HashCanonicalValues(rows[1]));
  EXPECT_NE(twice, once);
}

}  // namespace
}  // namespace kestrel
