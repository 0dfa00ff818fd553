// The check's model of Oracle: what a column refuses or changes, what a CREATE TABLE refuses,
// how a case-insensitive index compares.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/TextUtil.h"
#include "check/BinaryCi.h"
#include "check/OracleColumns.h"
#include "check/OracleValues.h"

namespace kestrel {
namespace {

using K = OracleColumn::Kind;

// Builds a column named C from the given kind and sizes and leaves the other OracleColumn fields
// at their defaults. With those defaults, five two-byte letters fit VARCHAR2(5), so a Col counts
// text in characters; the case that spells out false counts bytes instead.
OracleColumn Col(K kind, int size = 0, int precision = 0, int scale = 0) {
  return {"C", kind, size, precision, scale};
}

// One row of the value table: a name for the report, the column, the value offered, and the
// finding and exact error text that JudgeValue must return. The error is "" whenever Oracle takes
// the value.
struct ValueCase {
  const char* what;
  OracleColumn column;
  Variant value;
  ValueFinding finding;
  const char* error;
};

// gtest prints a parameter through this overload, so a failing case is named by its what text
// rather than dumped as bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.what;
}

// Each ValueCase in the list below runs GivesOraclesVerdict once.
class JudgeValueCases : public testing::TestWithParam<ValueCase> {};

TEST_P(JudgeValueCases, GivesOraclesVerdict) {
  const ValueCase& c = GetParam();
  // Every case is judged against the default DatabaseCharset at the place sales/tA. The expected
  // ORA-12899 texts show that place upper-cased and quoted as "SALES"."TA", followed by the column
  // "C".
  const ValueVerdict v = JudgeValue(c.column, c.value, DatabaseCharset{}, {"sales", "tA"});
  EXPECT_EQ(v.finding, c.finding);
  EXPECT_EQ(v.error, c.error);
}

// The refusal text for a value 6 long in a column 5 long at sales.tA, shared by the "one character
// over" case.
const char* const kTooLarge5 =
    "ORA-12899: value too large for column \"SALES\".\"TA\".\"C\" (actual: 6, maximum: 5)";
// The ORA-01438 text, shared by every NUMBER case whose integer part outgrows precision minus
// scale.
const char* const kDigits = "ORA-01438: value larger than specified precision allowed for this column";

INSTANTIATE_TEST_SUITE_P(
    Cases, JudgeValueCases,
    testing::Values(
        ValueCase{"fits", Col(K::VarChar2, 5), Variant("abcde"), ValueFinding::None, ""},
        ValueCase{"one character over", Col(K::VarChar2, 5), Variant("abcdef"), ValueFinding::TooLong,
                  kTooLarge5},
        // Create Tables writes the CHAR qualifier: five two-byte letters fit five characters.
        ValueCase{"characters, not bytes", Col(K::VarChar2, 5),
                  Variant("\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D"), ValueFinding::None, ""},
        // Without it a SYS session makes bytes: the same letters take ten.
        ValueCase{"bytes without the qualifier", OracleColumn{"C", K::VarChar2, 5, 0, 0, false},
                  Variant("\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D"), ValueFinding::TooLong,
                  "ORA-12899: value too large for column \"SALES\".\"TA\".\"C\" (actual: 10, maximum: 5)"},
        ValueCase{
            "the 4000-byte cap", Col(K::VarChar2, 4000), Variant("\xC4\x8D" + std::string(3999, 'x')),
            ValueFinding::TooLong,
            "ORA-12899: value too large for column \"SALES\".\"TA\".\"C\" (actual: 4001, maximum: 4000)"},
        ValueCase{"empty is NULL", Col(K::VarChar2, 1), Variant(""), ValueFinding::None, ""},
        ValueCase{"CHAR over", Col(K::Char, 1), Variant("ab"), ValueFinding::TooLong,
                  "ORA-12899: value too large for column \"SALES\".\"TA\".\"C\" (actual: 2, maximum: 1)"},
        ValueCase{"RAW over", Col(K::Raw, 2), Variant(Bytes{"abc"}), ValueFinding::TooLong,
                  "ORA-12899: value too large for column \"SALES\".\"TA\".\"C\" (actual: 3, maximum: 2)"},
        ValueCase{"integer digits", Col(K::Number, 0, 5, 2), Variant(Decimal{"999.99"}), ValueFinding::None,
                  ""},
        ValueCase{"too many integer digits", Col(K::Number, 0, 5, 2), Variant(Decimal{"1000"}),
                  ValueFinding::TooManyDigits, kDigits},
        ValueCase{"rounds up past the precision", Col(K::Number, 0, 5, 2), Variant(Decimal{"999.995"}),
                  ValueFinding::TooManyDigits, kDigits},
        ValueCase{"decimals rounded", Col(K::Number, 0, 5, 2), Variant(Decimal{"1.005"}),
                  ValueFinding::Rounded, ""},
        ValueCase{"trailing zeros are no change", Col(K::Number, 0, 5, 2), Variant(Decimal{"1.500000"}),
                  ValueFinding::None, ""},
        ValueCase{"a clamped integer in NUMBER(9)", Col(K::Number, 0, 9, 0), Variant(int64_t{999999999}),
                  ValueFinding::None, ""},
        ValueCase{"an integer in NUMBER(5)", Col(K::Number, 0, 5, 0), Variant(int64_t{-123456}),
                  ValueFinding::TooManyDigits, kDigits},
        ValueCase{"a float", Col(K::Number, 0, 5, 1), Variant(0.25), ValueFinding::Rounded, ""},
        ValueCase{"rounds to zero at the scale", Col(K::Number, 0, 19, 2), Variant(1e-200), ValueFinding::Rounded,
                  ""},
        ValueCase{"below NUMBER's range into FLOAT", Col(K::Float, 0, 126), Variant(1e-200), ValueFinding::Rounded, ""},
        ValueCase{"within NUMBER's range into FLOAT", Col(K::Float, 0, 126), Variant(1e-100), ValueFinding::None, ""},
        ValueCase{"beyond NUMBER's top into FLOAT", Col(K::Float, 0, 126), Variant(1e200), ValueFinding::TooManyDigits,
                  "ORA-01426: numeric overflow"},
        ValueCase{"beyond NUMBER's top, negative", Col(K::Float, 0, 126), Variant(-1e130), ValueFinding::TooManyDigits,
                  "ORA-01426: numeric overflow"},
        ValueCase{"FLOAT keeps 38 digits", Col(K::Float, 0, 126),
                  Variant(Decimal{"1.23456789012345678901234567890123456789"}), ValueFinding::Rounded, ""},
        ValueCase{"FLOAT's digits rounded up past the top", Col(K::Float, 0, 126),
                  Variant(Decimal{"9." + std::string(38, '9') + "e125"}), ValueFinding::TooManyDigits,
                  "ORA-01426: numeric overflow"},
        ValueCase{"NUMBER's 39 digits rounded up past the top", Col(K::Number, 0, 38, 0),
                  Variant(Decimal{"9." + std::string(40, '9') + "e125"}), ValueFinding::TooManyDigits,
                  "ORA-01426: numeric overflow"},
        ValueCase{"beyond NUMBER's top into NUMBER(19,2)", Col(K::Number, 0, 19, 2), Variant(1e200),
                  ValueFinding::TooManyDigits, "ORA-01426: numeric overflow"},
        ValueCase{"the calendar's gap", Col(K::Date), Variant(DateTime{1582, 10, 10}),
                  ValueFinding::InvalidDate, "ORA-01839: date not valid for month specified"},
        ValueCase{"the day before the gap", Col(K::Date), Variant(DateTime{1582, 10, 4}), ValueFinding::None,
                  ""},
        ValueCase{"fractions into DATE", Col(K::Date), Variant(DateTime{2024, 1, 1, 0, 0, 0, 5}),
                  ValueFinding::FractionsCut, ""},
        ValueCase{"fractions into TIMESTAMP", Col(K::Timestamp),
                  Variant(DateTime{2024, 1, 1, 0, 0, 0, 1234567}), ValueFinding::Rounded, ""},
        ValueCase{"rounds past 9999", Col(K::Timestamp),
                  Variant(DateTime{9999, 12, 31, 23, 59, 59, 999999900}), ValueFinding::InvalidDate,
                  "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        ValueCase{"microseconds into TIMESTAMP", Col(K::Timestamp),
                  Variant(DateTime{2024, 1, 1, 0, 0, 0, 123000}), ValueFinding::None, ""}),
    [](const auto& info) { return std::to_string(info.index); });

// A database in a single-byte set keeps what it can and replaces the rest; lengths count the
// characters it holds.
TEST(Charset, CharactersTheSetCannotHoldAreLost) {
  // A named single-byte database set. It is compared below against US7ASCII and against the
  // default DatabaseCharset.
  DatabaseCharset latin2{"EE8MSWIN1250"};
  const ColumnPlace place{"S", "T"};
  // This set holds the two-byte letter followed by "rn", so nothing is lost and the length fits.
  EXPECT_EQ(JudgeValue(Col(K::VarChar2, 10),
                       Variant("\xC4\x8D"
                               "rn"),
                       latin2, place)
                .finding,
            ValueFinding::None);
  // At least one character of this value is outside US7ASCII, so the finding is LostCharacters
  // rather than a length refusal.
  EXPECT_EQ(JudgeValue(Col(K::VarChar2, 10), Variant("\xE2\x82\xAC\xE6\x97\xA5"), DatabaseCharset{"US7ASCII"},
                       place)
                .finding,
            ValueFinding::LostCharacters);
  // The single-byte set cannot hold this character, although the default set keeps it on the next
  // check.
  EXPECT_EQ(JudgeValue(Col(K::VarChar2, 10), Variant("\xE6\x97\xA5"), latin2, place).finding,
            ValueFinding::LostCharacters);
  // The same value finds nothing under the default DatabaseCharset, so the loss above comes from
  // the set and not from the value.
  EXPECT_EQ(JudgeValue(Col(K::VarChar2, 10), Variant("\xE6\x97\xA5"), DatabaseCharset{}, place).finding,
            ValueFinding::None);
}

TEST(StoredForm, ComparesAsOracleComparesTheColumn) {
  // CHAR(4) pads "ab" with two blanks to its full size, so stored forms of CHAR columns compare
  // padded.
  EXPECT_EQ(StoredForm(Col(K::Char, 4), Variant("ab")), "ab  ");
  // VARCHAR2 keeps a trailing blank exactly as given and adds none.
  EXPECT_EQ(StoredForm(Col(K::VarChar2, 4), Variant("ab ")), "ab ");
  // Decimal 1.50 and double 1.5 give the same stored form in NUMBER(9,2), so a comparison does not
  // depend on the value's type.
  EXPECT_EQ(StoredForm(Col(K::Number, 0, 9, 2), Variant(Decimal{"1.50"})),
            StoredForm(Col(K::Number, 0, 9, 2), Variant(1.5)));
  // With scale 0 the decimals are rounded away: 7.4 is stored as 7.
  EXPECT_EQ(StoredForm(Col(K::Number, 0, 9, 0), Variant(Decimal{"7.4"})), "7");
  // A NUMBER keeps 20 base-100 digits, whatever its scale.
  EXPECT_EQ(StoredForm(Col(K::Number, 0, 38, 127), Variant(Decimal{"0.01234567890123456789012345678901234567891"})),
            "0.0123456789012345678901234567890123456789");
  // FLOAT(126) keeps 38 significant digits. The 39-digit input ends in ...345678 followed by 9,
  // and that 39th digit rounds the last kept digit up, giving ...345679.
  EXPECT_EQ(StoredForm(Col(K::Float, 0, 126), Variant(Decimal{"1.23456789012345678901234567890123456789"})),
            "1.2345678901234567890123456789012345679");
  // DATE keeps whole seconds only, so the 600 fraction units vanish from the text.
  EXPECT_EQ(StoredForm(Col(K::Date), Variant(DateTime{2024, 1, 2, 3, 4, 5, 600})), "2024-01-02 03:04:05");
  // Empty text is stored as NULL, returned as nullopt, matching the "empty is NULL" value case.
  EXPECT_EQ(StoredForm(Col(K::VarChar2, 4), Variant("")), std::nullopt);
}

// FoldBinaryCi lowers letters one character for one and passes everything else through byte for
// byte.
TEST(BinaryCi, FoldsTheLatinLettersOnly) {
  // Plain ASCII capitals fold to lower case.
  EXPECT_EQ(FoldBinaryCi("AbC"), "abc");
  EXPECT_EQ(FoldBinaryCi("\xC4\x8C\xC3\x89\xC5\xBD"), "\xC4\x8D\xC3\xA9\xC5\xBE");  // ČÉŽ -> čéž
  EXPECT_EQ(FoldBinaryCi("\xC3\x97"), "\xC3\x97");                                  // × stays
  // A lone 0xFF is never valid UTF-8, yet it and the bytes before it come back unchanged rather
  // than causing a failure.
  EXPECT_EQ(FoldBinaryCi("\xE6\x97\xA5\xFF"), "\xE6\x97\xA5\xFF");                  // others as they are
  // Only equality of the two folds is asserted here, not their exact bytes.
  EXPECT_EQ(FoldBinaryCi("\xD0\x96\xD1\x83\xD0\xBA"), FoldBinaryCi("\xD0\xB6\xD1\x83\xD0\xBA"));  // Жук, жук
  EXPECT_EQ(FoldBinaryCi("\xCE\xA3"), FoldBinaryCi("\xCF\x82"));  // Σ and final ς fold alike
  EXPECT_EQ(FoldBinaryCi("\xC3\x9F"), "\xC3\x9F");                 // ß: one character to one, no "ss"
}

// One table-shape case: a table name and a single StructureRow whose fields are all text. Size and
// dec can therefore be empty or non-numeric, as several cases below make them.
struct ShapeCase {
  const char* table;
  StructureRow row;
  const char* refusal;  // "" when Oracle takes it
};

// Prints table, field, type and (size,dec), so a failing shape case can be told from its
// neighbours.
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.table << " " << c.row.fieldName << " " << c.row.dataType << "(" << c.row.size << "," << c.row.dec
      << ")";
}

class ShapeCases : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeCases, RefusesTheTableAsOraclesParserDoes) {
  const ShapeCase& c = GetParam();
  const TableShape shape =
      ShapeOfTable(c.table, {{"acOk", "varchar2", "10", "", ""}, c.row}, NameLimitFor("11.2.0.4"));
  // value_or("") lets an accepted table compare against the "" that such cases carry.
  EXPECT_EQ(shape.refusal.value_or(""), c.refusal);
  // Only an accepted table must list both columns. A refused one is checked for its message alone.
  if (!shape.refusal) {
    EXPECT_EQ(shape.columns.size(), 2u);
  }
}

// " NUMBER " and "Varchar2" pass, so type names are trimmed and case-free. nvarchar2, an empty
// type and timestamp(6) are invalid datatypes. A number with size but empty dec, and varchar2 with
// an empty or non-numeric size, give ORA-00907. 39 is past the 38-digit precision and -85 below
// the -84 scale floor. varchar2 4001 passes 4000, and char 0 is zero-length. A column Date is
// refused under its upper-cased name, and a 31-character name passes the 30-byte limit. Order and
// t-A are refused as table names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeCases,
    testing::Values(
        ShapeCase{"tA", {"anQty", " NUMBER ", "19", "6", ""}, ""},
        ShapeCase{"tA", {"acX", "Varchar2", "4000", "", "' '"}, ""},
        ShapeCase{"tA", {"acX", "nvarchar2", "10", "", ""}, "ORA-00902: invalid datatype"},
        ShapeCase{"tA", {"acX", "", "10", "", "' '"}, "ORA-00902: invalid datatype"},
        ShapeCase{"tA", {"acX", "timestamp(6)", "", "", ""}, "ORA-00902: invalid datatype"},
        ShapeCase{"tA", {"anX", "number", "10", "", ""}, "ORA-00907: missing right parenthesis"},
        ShapeCase{"tA", {"acX", "varchar2", "", "", ""}, "ORA-00907: missing right parenthesis"},
        ShapeCase{"tA", {"acX", "varchar2", "ten", "", ""}, "ORA-00907: missing right parenthesis"},
        ShapeCase{"tA",
                  {"anX", "number", "39", "0", ""},
                  "ORA-01727: numeric precision specifier is out of range (1 to 38)"},
        ShapeCase{"tA",
                  {"anX", "number", "10", "-85", ""},
                  "ORA-01728: numeric scale specifier is out of range (-84 to 127)"},
        ShapeCase{"tA",
                  {"acX", "varchar2", "4001", "", ""},
                  "ORA-00910: specified length too long for its datatype"},
        ShapeCase{"tA", {"acX", "char", "0", "", ""}, "ORA-01723: zero-length columns are not allowed"},
        ShapeCase{"tA", {"Date", "date", "", "", ""}, "ORA-00904: \"DATE\": invalid identifier"},
        ShapeCase{"tA", {"ac X", "varchar2", "5", "", ""}, "ORA-00902: invalid datatype"},
        ShapeCase{"tA",
                  {"acAVeryLongColumnNameOfThirtyOne", "date", "", "", ""},
                  "ORA-00972: identifier is too long"},
        ShapeCase{"Order", {"acX", "date", "", "", ""}, "ORA-00903: invalid table name"},
        ShapeCase{"t-A", {"acX", "date", "", "", ""}, "ORA-00903: invalid table name"}),
    [](const auto& info) { return std::to_string(info.index); });

// Under 19.0.0 both VARCHAR2 and CHAR columns come out counted in characters, and CHAR keeps its
// size of 2.
TEST(ShapeOfTable, TextsAreInCharacters) {
  const TableShape shape =
      ShapeOfTable("tA", {{"acX", "varchar2", "10", "", ""}, {"acY", "char", "2", "", ""}}, NameLimitFor("19.0.0"));
  ASSERT_EQ(shape.columns.size(), 2u);
  EXPECT_TRUE(shape.columns[0].characters);
  EXPECT_TRUE(shape.columns[1].characters);
  EXPECT_EQ(shape.columns[1].size, 2);
}

// 128 bytes from COMPATIBLE 12.2, 30 before; unknown, a name over 30 bytes is a warning.
TEST(NameLimits, FollowCompatible) {
  // Each listed COMPATIBLE string is known: from 12.2 on it gives 128 bytes, and before that 30.
  for (const auto& [compatible, bytes] : std::vector<std::pair<std::string, int>>{
           {"19.0.0", 128}, {"12.2.0", 128}, {"12.1.0.2", 30}, {"11.2.0.4", 30}}) {
    const NameLimit limit = NameLimitFor(compatible);
    EXPECT_TRUE(limit.known) << compatible;
    EXPECT_EQ(limit.bytes, bytes) << compatible;
  }
  // No value, or a string that cannot be read as a version, gives an unknown limit.
  EXPECT_FALSE(NameLimitFor(std::nullopt).known);
  EXPECT_FALSE(NameLimitFor("unknown").known);

  // name31 is 31 bytes, one over 30. name129 is 2+127=129 bytes, one over 128.
  const std::string name31 = "acAVeryLongColumnNameOfThirtyO1";
  const std::string name129 = "ac" + std::string(127, 'x');
  const std::vector<StructureRow> rows{{name31, "date", "", "", ""}};
  EXPECT_EQ(ShapeOfTable("tA", rows, NameLimitFor("12.1.0.2")).refusal, "ORA-00972: identifier is too long");
  // Under 19.0.0 the same name fits the 128-byte limit and raises no warning.
  const TableShape from122 = ShapeOfTable("tA", rows, NameLimitFor("19.0.0"));
  EXPECT_FALSE(from122.refusal);
  EXPECT_TRUE(from122.longNames.empty());
  // With an unknown limit the 31-byte name is accepted but listed in longNames, upper-cased as
  // UpperAscii makes it.
  const TableShape unknown = ShapeOfTable("tA", rows, NameLimitFor(std::nullopt));
  EXPECT_FALSE(unknown.refusal);
  EXPECT_EQ(unknown.longNames, std::vector<std::string>{UpperAscii(name31)});
  // A 129-byte name is refused even when the limit is unknown, so the warning path does not cover
  // it.
  EXPECT_EQ(ShapeOfTable("tA", {{name129, "date", "", "", ""}}, NameLimitFor(std::nullopt)).refusal,
            "ORA-00972: identifier is too long");
}

}  // namespace
}  // namespace kestrel
