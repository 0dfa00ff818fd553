// The stand-in holds values to their declared column types as Oracle does, so a copy test on it
// sees what Oracle would keep, change or refuse.
#include <gmock/gmock.h>

#include "OciTestSupport.h"

namespace kestrel::test {
namespace {

struct TypeCase {
  const char* type;
  Variant value;
  const char* stored;  // the value read back as text, or Oracle's error text when refused
};

void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << c.type << " <- " << DebugString(c.value).substr(0, 40);
}

class StandinTypes : public OciTest, public testing::WithParamInterface<TypeCase> {};

TEST_P(StandinTypes, AValueIsStoredInItsColumnsFormOrRefusedWithOraclesError) {
  const TypeCase& c = GetParam();
  auto conn = driver->Connect(Scott());
  conn->Execute("alter session set NLS_LENGTH_SEMANTICS=CHAR");
  conn->Execute(std::string("create table tType (anId NUMBER(9), c ") + c.type + ")");
  std::string outcome;
  try {
    conn->Prepare("insert into tType values (1, :1)")->Execute({c.value});
    auto rs = conn->Prepare("select c from tType")->Query();
    Row row;
    EXPECT_TRUE(rs->Next(row));
    outcome = row.at(0).AsString();
  } catch (const DatabaseError& e) {
    outcome = e.what();
  }
  EXPECT_EQ(outcome, c.stored);
}

const std::string k38Nines(38, '9');

INSTANTIATE_TEST_SUITE_P(
    Cases, StandinTypes,
    testing::Values(
        TypeCase{"VARCHAR2(4)", Variant("abcd"), "abcd"},
        TypeCase{"VARCHAR2(4)", Variant("abcde"),
                 "ORA-12899: value too large for column \"SCOTT\".\"TTYPE\".\"C\" (actual: 5, maximum: 4)"},
        TypeCase{"VARCHAR2(4)", Variant("\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D"),
                 "\xC4\x8D\xC4\x8D\xC4\x8D\xC4\x8D"},
        TypeCase{"VARCHAR2(4 BYTE)", Variant("\xC4\x8D\xC4\x8D\xC4\x8D"),
                 "ORA-12899: value too large for column \"SCOTT\".\"TTYPE\".\"C\" (actual: 6, maximum: 4)"},
        TypeCase{"VARCHAR2(4000)", Variant("\xC4\x8D" + std::string(3999, 'x')),
                 "ORA-12899: value too large for column \"SCOTT\".\"TTYPE\".\"C\" (actual: 4001, maximum: "
                 "4000)"},
        TypeCase{"CHAR(3)", Variant("a"), "a  "},
        TypeCase{"NUMBER(5,2)", Variant(Decimal{"123.455"}), "123.46"},
        TypeCase{"NUMBER(5,2)", Variant(Decimal{"-0.004"}), "0"},
        TypeCase{"NUMBER(5,2)", Variant(Decimal{"999.995"}),
                 "ORA-01438: value larger than specified precision allowed for this column"},
        TypeCase{"NUMBER(9)", Variant(int64_t{1000000000}),
                 "ORA-01438: value larger than specified precision allowed for this column"},
        TypeCase{"NUMBER(38)", Variant(Decimal{k38Nines}), k38Nines.c_str()},
        TypeCase{"NUMBER(38,10)", Variant(Decimal{"-1234567890123456789012345678.1234567891"}),
                 "-1234567890123456789012345678.1234567891"},
        TypeCase{"NUMBER", Variant(0.1), "0.1"},
        TypeCase{"NUMBER(10)", Variant("12a"), "ORA-01722: invalid number"},
        TypeCase{"NUMBER(10,1)", Variant(" -1.25E3 "), "-1250"},
        TypeCase{"NUMBER(10,1)", Variant("1,5"), "ORA-01722: invalid number"},
        TypeCase{"DATE", Variant(DateTime{2024, 2, 29, 23, 59, 59, 997000000}), "2024-02-29 23:59:59"},
        TypeCase{"DATE", Variant(DateTime{2023, 2, 29, 0, 0, 0, 0}),
                 "ORA-01839: date not valid for month specified"},
        TypeCase{"DATE", Variant(DateTime{1500, 2, 29, 0, 0, 0, 0}), "1500-02-29 00:00:00"},
        TypeCase{"DATE", Variant(DateTime{1582, 10, 10, 0, 0, 0, 0}),
                 "ORA-01839: date not valid for month specified"},
        TypeCase{"DATE", Variant("2024/02/30 10:00:00"), "ORA-01839: date not valid for month specified"},
        TypeCase{"TIMESTAMP(3)", Variant(DateTime{2024, 12, 31, 23, 59, 59, 999600000}),
                 "2025-01-01 00:00:00"},
        TypeCase{"TIMESTAMP", Variant(DateTime{1753, 1, 1, 0, 0, 0, 123456789}),
                 "1753-01-01 00:00:00.123457"}));

// Every type word the stand-in holds to its type, with and without a DEFAULT clause: the clause
// must neither change the column's type nor be lost.
struct DefaultCase {
  const char* type;
  const char* defaultClause;  // "" for none
  FieldType described;
  int size;
  const char* stored;  // the value a row that leaves the column out gets, as text ("" for NULL)
};

void PrintTo(const DefaultCase& c, std::ostream* os) {
  *os << c.type << (c.defaultClause[0] ? " DEFAULT " : "") << c.defaultClause;
}

class StandinDefaults : public OciTest, public testing::WithParamInterface<DefaultCase> {};

TEST_P(StandinDefaults, AColumnKeepsItsTypeAndItsDefault) {
  const DefaultCase& c = GetParam();
  auto conn = driver->Connect(Scott());
  std::string column = std::string("c ") + c.type;
  if (c.defaultClause[0]) column += std::string(" DEFAULT ") + c.defaultClause;
  conn->Execute("create table tType (anId NUMBER(9), " + column + " NULL)");
  conn->Prepare("insert into tType (anId) values (1)")->Execute();
  auto rs = conn->Prepare("select c from tType")->Query();
  ASSERT_EQ(rs->Columns().size(), 1u);
  EXPECT_EQ(rs->Columns()[0].type, c.described) << FieldTypeName(rs->Columns()[0].type);
  if (c.size > 0) {
    EXPECT_EQ(rs->Columns()[0].size, c.size);
  }
  Row row;
  ASSERT_TRUE(rs->Next(row));
  EXPECT_THAT(row.at(0).IsNull() ? std::string() : row.at(0).AsString(), testing::MatchesRegex(c.stored));
  // The type's own check still holds for a written value.
  if (c.described == FieldType::DateTime) {
    EXPECT_THROW(conn->Prepare("insert into tType (anId, c) values (2, :1)")
                     ->Execute({Variant(DateTime{2023, 2, 29, 0, 0, 0, 0})}),
                 DatabaseError);
  }
}

constexpr const char* kNow = R"(20[0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9].*)";

INSTANTIATE_TEST_SUITE_P(
    Cases, StandinDefaults,
    testing::Values(DefaultCase{"NUMBER(9)", "", FieldType::Integer, 0, ""},
                    DefaultCase{"NUMBER(9)", "7", FieldType::Integer, 0, "7"},
                    DefaultCase{"NUMBER", "", FieldType::Decimal, 0, ""},
                    DefaultCase{"NUMBER", "0", FieldType::Decimal, 0, "0"},
                    DefaultCase{"NUMERIC(5,2)", "", FieldType::Decimal, 0, ""},
                    DefaultCase{"NUMERIC(5,2)", "1.5", FieldType::Decimal, 0, "1.5"},
                    DefaultCase{"DECIMAL(12,4)", "0", FieldType::Decimal, 0, "0"},
                    DefaultCase{"VARCHAR2(10)", "", FieldType::String, 10, ""},
                    DefaultCase{"VARCHAR2(10)", "'ab'", FieldType::String, 10, "ab"},
                    DefaultCase{"VARCHAR(6)", "'x'", FieldType::String, 6, "x"},
                    DefaultCase{"NVARCHAR2(8)", "'y'", FieldType::String, 8, "y"},
                    DefaultCase{"CHAR(3)", "", FieldType::FixedChar, 3, ""},
                    DefaultCase{"CHAR(3)", "'a'", FieldType::FixedChar, 3, "a  "},
                    DefaultCase{"NCHAR(2)", "'b'", FieldType::FixedChar, 2, "b "},
                    DefaultCase{"DATE", "", FieldType::DateTime, 0, ""},
                    DefaultCase{"DATE", "SYSDATE", FieldType::DateTime, 0, kNow},
                    DefaultCase{"TIMESTAMP(3)", "", FieldType::DateTime, 0, ""},
                    DefaultCase{"TIMESTAMP(3)", "SYSTIMESTAMP", FieldType::DateTime, 0, kNow},
                    DefaultCase{"TIMESTAMP", "SYSTIMESTAMP", FieldType::DateTime, 0, kNow}));

// Division is Oracle's NUMBER division wherever a statement divides: never an integer's, and a
// zero divisor is refused.
TEST_F(OciTest, StandinDividesAsOraclesNumbers) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tDiv (anA NUMBER(9), anB NUMBER(9))");
  conn->Execute("insert into tDiv values (7, 2)");
  conn->Execute("insert into tDiv values (524288, 0)");
  conn->Execute("create view vDiv as select anA / anB as aHalf from tDiv where anB <> 0");
  struct Case {
    const char* query;
    const char* outcome;  // the first value as text, or the start of Oracle's error
  };
  const Case cases[] = {
      {"select 7/2 from dual", "3.5"},
      {"select -7/2 from dual", "-3.5"},
      {"select 6/3 from dual", "2"},
      {"select 7/0 from dual", "ORA-01476: divisor is equal to zero"},
      {"select anA/(anB - 2) from tDiv where anB = 2", "ORA-01476: divisor is equal to zero"},
      {"select 2 * 7 / 4 - 1 from dual", "2.5"},
      {"select 7 / (1 + 1) / 2 from dual", "1.75"},
      {"select 8 / -2 * 3 from dual", "-12"},
      {"select 7 / case when 1 = 1 then 2 end from dual", "3.5"},
      {"select 7 /* a half */ / 2 from dual", "3.5"},
      {"select count(*) from dual where null / 0 is null", "1"},
      {"select 2 - 7 / 2 from dual", "-1.5"},
      {"select 'x' || 7 / 2 from dual", "x3.5"},
      {"select 1e-3 / 2 + 1 from dual", "1.0005"},
      {"select count(*) / 4 from tDiv", "0.5"},
      {"select 9007199254740993 / 3 from dual", "3002399751580331"},
      {"select 7 / 2 / (6 / 3) from dual", "1.75"},
      {"select abs(-7) / 2 * 2 / 7 from dual", "1"},
      {"select case when 1 = 1 then 7 end / 2 from dual", "3.5"},
      {"select \"TDIV\".anA / tDiv.\"ANB\" from tDiv where anB = 2", "3.5"},
      {"select 'a/b' || '/' from dual", "a/b/"},
      {"select anA / anB from tDiv where anB = 2", "3.5"},
      {"select count(*) from tDiv where anA / 4 = 1.75", "1"},
      {"select sum(anA) / 1024 / 1024 from tDiv where anB = 0", "0.5"},
      {"select aHalf from vDiv", "3.5"},
  };
  for (const Case& c : cases) {
    std::string got;
    try {
      auto rs = conn->Prepare(c.query)->Query();
      Row row;
      got = rs->Next(row) ? row.at(0).AsString() : "(no row)";
    } catch (const DatabaseError& e) {
      got = e.what();
    }
    const bool error = std::string_view(c.outcome).starts_with("ORA-");
    EXPECT_TRUE(error ? got.starts_with(c.outcome) : got == c.outcome)
        << c.query << "\n  gave: " << got << "\n  want: " << c.outcome;
  }
  auto bound =
      conn->Prepare("select :1 / :2 * 2 from dual")->Query({Variant(int64_t{7}), Variant(int64_t{4})});
  Row quotient;
  ASSERT_TRUE(bound->Next(quotient));
  EXPECT_EQ(quotient.at(0).AsString(), "3.5");
  // Oracle carries 1/3 to 40 digits, 10/3 to 39 (20 base-100 digits).
  auto third = conn->Prepare("select 1/3, 10/3 from dual")->Query();
  Row row;
  ASSERT_TRUE(third->Next(row));
  EXPECT_EQ(row.at(0).AsString(), "0." + std::string(40, '3'));
  EXPECT_EQ(row.at(1).AsString(), "3." + std::string(38, '3'));
  // A quotient written to a column is held to the column's scale.
  conn->Execute("create table tQuotient (aValue NUMBER(6,2))");
  conn->Execute("insert into tQuotient select 2 / anB from tDiv where anB = 2");
  conn->Execute("insert into tQuotient values (2 / 3)");
  auto rs = conn->Prepare("select aValue from tQuotient")->Query();
  std::vector<std::string> stored;
  while (rs->Next(row)) stored.push_back(row.at(0).AsString());
  EXPECT_THAT(stored, testing::UnorderedElementsAre("0.67", "1"));
}

}  // namespace
}  // namespace kestrel::test
