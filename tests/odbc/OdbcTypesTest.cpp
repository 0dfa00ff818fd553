// Column types as SQL Server's drivers report them, which neither test engine produces.
#include <gtest/gtest.h>

#include "db/odbc/OdbcTypes.h"

namespace kestrel::odbc {
namespace {

struct TypeCase {
  const char* what;
  SQLSMALLINT sqlType;
  SQLULEN size;
  FieldType type;
  bool isLong;  // read in pieces rather than bound
};

void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << c.what;
}

class PlanColumnTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(PlanColumnTest, MapsTheTypeAndChoosesHowToRead) {
  ColumnPlan p = PlanColumn("c", GetParam().sqlType, GetParam().size, 0);
  EXPECT_EQ(p.info.type, GetParam().type) << FieldTypeName(p.info.type);
  EXPECT_EQ(p.isLong, GetParam().isLong);
}

INSTANTIATE_TEST_SUITE_P(
    SqlServer, PlanColumnTest,
    ::testing::Values(TypeCase{"tinyint", SQL_TINYINT, 3, FieldType::SmallInt, false},
                      TypeCase{"int", SQL_INTEGER, 10, FieldType::Integer, false},
                      TypeCase{"money", SQL_DECIMAL, 19, FieldType::Decimal, false},
                      TypeCase{"nvarchar(40)", SQL_WVARCHAR, 40, FieldType::String, false},
                      TypeCase{"nvarchar(max)", SQL_WVARCHAR, 0, FieldType::Memo, true},
                      TypeCase{"varchar(max)", SQL_VARCHAR, 0, FieldType::Memo, true},
                      TypeCase{"varchar(8000)", SQL_VARCHAR, 8000, FieldType::String, true},
                      TypeCase{"nchar(3)", SQL_WCHAR, 3, FieldType::FixedChar, false},
                      TypeCase{"ntext", SQL_WLONGVARCHAR, 1073741823, FieldType::Memo, true},
                      TypeCase{"image", SQL_LONGVARBINARY, 2147483647, FieldType::Blob, true},
                      TypeCase{"varbinary(max)", SQL_VARBINARY, 0, FieldType::Blob, true},
                      TypeCase{"rowversion", SQL_BINARY, 8, FieldType::Blob, false},
                      TypeCase{"uniqueidentifier", SQL_GUID, 36, FieldType::FixedChar, false},
                      TypeCase{"xml", -152, 0, FieldType::Memo, true},
                      // FreeTDS's and Microsoft's own codes for time and datetimeoffset.
                      TypeCase{"time", -154, 16, FieldType::DateTime, false},
                      TypeCase{"datetimeoffset", -155, 34, FieldType::DateTime, false},
                      TypeCase{"real", SQL_REAL, 24, FieldType::Decimal, false},
                      TypeCase{"float", SQL_FLOAT, 53, FieldType::Float, false}));

TEST(OdbcValueTest, TimeOfDayTakesTheZeroDateAndDecimalsGetTheirLeadingZero) {
  SQL_TIMESTAMP_STRUCT ts{2026, 12, 13, 10, 11, 12, 500000000};
  for (SQLSMALLINT type : {SQLSMALLINT{SQL_TYPE_TIME}, SQLSMALLINT{-154}})
    EXPECT_EQ(FixedValue(PlanColumn("t", type, 16, 7), &ts),
              Variant(DateTime{1899, 12, 30, 10, 11, 12, 500000000}));
  ColumnPlan dec = PlanColumn("d", SQL_NUMERIC, 10, 2);
  EXPECT_EQ(TextValue(dec, ".50"), Variant(Decimal{"0.50"}));
  EXPECT_EQ(TextValue(dec, "-.50"), Variant(Decimal{"-0.50"}));
  EXPECT_EQ(TextValue(dec, "12.50"), Variant(Decimal{"12.50"}));
}

// A real keeps the digits it was written with, not those of the double nearest to its float.
TEST(OdbcValueTest, RealBecomesItsShortestDecimalText) {
  const ColumnPlan plan = PlanColumn("r", SQL_REAL, 24, 0);
  const std::pair<float, const char*> cases[] = {{0.1f, "0.1"},
                                                 {-2.5f, "-2.5"},
                                                 {16777216.0f, "16777216"},
                                                 {1e-7f, "0.0000001"},
                                                 {3.4028235e38f, "340282350000000000000000000000000000000"},
                                                 {0.0f, "0"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FixedValue(plan, &value), Variant(Decimal{text})) << text;
}

TEST(OdbcValueTest, DateTimeOffsetBecomesUtc) {
  const ColumnPlan plan = PlanColumn("o", -155, 34, 7);
  const std::pair<const char*, DateTime> cases[] = {
      {"2026-12-13 10:11:12.1234567 +02:00", {2026, 12, 13, 8, 11, 12, 123456700}},
      {"2026-12-31 22:30:00 -05:30", {2027, 1, 1, 4, 0, 0, 0}},
      {"2024-03-01 00:15:00.5 +01:00", {2024, 2, 29, 23, 15, 0, 500000000}},
      {"0001-01-01 00:00:00 +00:00", {1, 1, 1, 0, 0, 0, 0}},
      {"9999-12-31 23:59:59.9999999 +14:00", {9999, 12, 31, 9, 59, 59, 999999900}},
  };
  for (const auto& [text, utc] : cases) EXPECT_EQ(TextValue(plan, text), Variant(utc)) << text;
  EXPECT_THROW(TextValue(plan, "13:00 tomorrow"), DatabaseError);
  EXPECT_THROW(TextValue(plan, "2026-12-13 10:11:12 GMT"), DatabaseError);
}

// Pieces of a long value as SQLGetData hands them out: the indicator before each call tells how
// much was left, so the length of each piece is known without looking for a terminator.
TEST(OdbcValueTest, PiecesOfALongValueTakeTheirLengthFromTheIndicators) {
  // A zero byte (U+0000) inside the first piece keeps the rest of the piece.
  PieceJoiner nul(true);
  nul.Add("ab\0cde", 6, 9, true);  // 6 bytes of room, 9 bytes left
  nul.Add("xyz", 3, 3, false);
  EXPECT_EQ(nul.Take(), std::string("ab\0cdexyz", 9));
  // A driver that keeps a two-byte character whole for the next piece writes one byte less.
  PieceJoiner whole(true);
  whole.Add("abcde\0", 6, 8, true);  // "abcde" then "\xc5\xbe" + "f": 8 bytes left
  whole.Add(
      "\xc5\xbe"
      "f\0",
      6, 3, false);
  EXPECT_EQ(whole.Take(),
            "abcde\xc5\xbe"
            "f");
  // Binary pieces fill their room; without totals a text piece ends at its terminator.
  PieceJoiner binary(false);
  binary.Add("\0\0\0\0", 4, SQL_NO_TOTAL, true);
  binary.Add("\x01\0", 2, 2, false);
  EXPECT_EQ(binary.Take(), std::string("\0\0\0\0\x01\0", 6));
  PieceJoiner unknown(true);
  unknown.Add("abc\0", 3, SQL_NO_TOTAL, true);
  unknown.Add("de\0", 3, SQL_NO_TOTAL, false);
  EXPECT_EQ(unknown.Take(), "abcde");
}

}  // namespace
}  // namespace kestrel::odbc
