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
                      TypeCase{"time", SQL_TYPE_TIME, 16, FieldType::DateTime, false},
                      TypeCase{"datetimeoffset", -155, 34, FieldType::String, false}));

TEST(OdbcValueTest, TimeOfDayTakesTheZeroDateAndDecimalsGetTheirLeadingZero) {
  SQL_TIMESTAMP_STRUCT ts{2026, 12, 13, 10, 11, 12, 500000000};
  EXPECT_EQ(FixedValue(PlanColumn("t", SQL_TYPE_TIME, 16, 7), &ts),
            Variant(DateTime{1899, 12, 30, 10, 11, 12, 500000000}));
  ColumnPlan dec = PlanColumn("d", SQL_NUMERIC, 10, 2);
  EXPECT_EQ(TextValue(dec, ".50"), Variant(Decimal{"0.50"}));
  EXPECT_EQ(TextValue(dec, "-.50"), Variant(Decimal{"-0.50"}));
  EXPECT_EQ(TextValue(dec, "12.50"), Variant(Decimal{"12.50"}));
}

}  // namespace
}  // namespace kestrel::odbc
