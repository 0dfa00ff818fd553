// The stand-in judges NUMBER, the calendar and column types with code of its own (GMP's exact
// rationals, its own calendar and type reader), so the program's DecimalDigits, OciNumber and
// CivilDays are held against an independent answer. Each case names what Oracle's documentation
// says, and holds both the stand-in and the program to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OciTestSupport.h"
#include "StandinCalendar.h"
#include "StandinColumnType.h"
#include "StandinNumber.h"
#include "db/CivilDays.h"
#include "db/DecimalDigits.h"
#include "db/OracleCalendar.h"
#include "db/oci/OciNumber.h"

namespace kestrel::test {
namespace {

const std::string k125 = "1" + std::string(125, '0');
const std::string k40Nines = std::string(40, '9');

// ---- NUMBER ----

// What a NUMBER holds of the text, as the stand-in judges it: its text or "ORA-01426".
std::string StandinHolds(const std::string& text) {
  std::optional<standin::Rational> v = standin::ParseNumber(text);
  if (!v) return "ORA-01722";
  if (standin::HoldAsNumber(*v) == standin::NumberRange::Overflow) return "ORA-01426";
  return standin::NumberText(*v);
}

// ... and as the program predicts it (the value-check and the content verification).
std::string ProgramHolds(const std::string& text) {
  std::optional<DecimalDigits> d = ParseDigits(text);
  if (!d) return "ORA-01722";
  if (!HoldToNumberRange(*d)) return "ORA-01426";
  return DigitsText(*d);
}

struct HeldCase {
  std::string text;
  std::string oracle;  // SQL Language Reference, Data Types, NUMBER Data Type
};

TEST(StandinNumber, HoldsNumbersAsOraclesRangeAndDigitsSay) {
  const std::vector<HeldCase> cases = {
      {"1e125", k125},
      {"-1e125", "-" + k125},
      {"1e-129", "0." + std::string(128, '0') + "1"},
      {"1e-130", "0." + std::string(129, '0') + "1"},
      {"9.9e-131", "0"},
      {"-9.9e-131", "0"},
      {"1e126", "ORA-01426"},
      {"-1e126", "ORA-01426"},
      // 20 base-100 digits: 40 decimal digits when the first base-100 digit has two ...
      {"9." + std::string(39, '9') + "e125", k40Nines + std::string(86, '0')},
      {"-9." + std::string(39, '9') + "e125", "-" + k40Nines + std::string(86, '0')},
      {"0.1234567890123456789012345678901234567891", "0.1234567890123456789012345678901234567891"},
      // ... 39 when it has one; rounding up may reach the top of the range.
      {"1.234567890123456789012345678901234567891", "1.23456789012345678901234567890123456789"},
      {"-1.234567890123456789012345678901234567895", "-1.2345678901234567890123456789012345679"},
      {"9." + std::string(40, '9') + "e125", "ORA-01426"},
      {"0.0" + std::string(40, '9'), "0.1"},
      {"+007.50", "7.5"},
      {"-.25", "-0.25"},
      {"12a", "ORA-01722"},
      {"", "ORA-01722"},
      {"1e", "ORA-01722"},
  };
  for (const HeldCase& c : cases) {
    EXPECT_EQ(StandinHolds(c.text), c.oracle) << c.text;
    EXPECT_EQ(ProgramHolds(c.text), c.oracle) << "the program on " << c.text;
  }
}

TEST(StandinNumber, RoundsHalfAwayFromZeroAsTheProgramDoes) {
  struct Case {
    const char* text;
    int scale;
    const char* oracle;
  };
  const Case cases[] = {{"2.5", 0, "3"},        {"-2.5", 0, "-3"},         {"0.125", 2, "0.13"},
                        {"-0.125", 2, "-0.13"}, {"12345.345", -2, "12300"}, {"150", -2, "200"},
                        {"-150", -2, "-200"},   {"0.00049", 3, "0"},       {"0.0005", 3, "0.001"},
                        {"9.995", 2, "10"},     {"123.89", 1, "123.9"},    {"0.01234567", 5, "0.01235"}};
  for (const Case& c : cases) {
    EXPECT_EQ(standin::NumberText(standin::RoundToScale(*standin::ParseNumber(c.text), c.scale)), c.oracle)
        << c.text << " to " << c.scale;
    DecimalDigits d = *ParseDigits(c.text);
    RoundDigits(d, d.point + c.scale);
    EXPECT_EQ(DigitsText(d), c.oracle) << "the program on " << c.text << " to " << c.scale;
  }
  EXPECT_EQ(standin::NumberText(standin::Rational(-1, 8)), "-0.125");
  EXPECT_EQ(standin::NumberText(standin::Rational(1, 3)).size(), 202u);  // rounded below NUMBER's last digit
  // FLOAT(5) keeps 2 decimal digits (SQL Language Reference, FLOAT Data Type).
  EXPECT_EQ(standin::NumberText(standin::RoundToDigits(*standin::ParseNumber("123.45"), 2)), "120");
  EXPECT_EQ(standin::NumberText(standin::RoundToDigits(*standin::ParseNumber("-7.89"), 2)), "-7.9");
  for (const auto& [text, bits, oracle] : {std::tuple{"123.45", 5, "120"}, {"-7.89", 5, "-7.9"},
                                           {"1.23456789012345678901234567890123456789", 126,
                                            "1.2345678901234567890123456789012345679"}}) {
    DecimalDigits d = *ParseDigits(text);
    ASSERT_TRUE(HoldToFloat(d, bits));
    EXPECT_EQ(DigitsText(d), oracle) << "the program on " << text << " as FLOAT(" << bits << ")";
    EXPECT_EQ(standin::NumberText(standin::RoundToDigits(*standin::ParseNumber(text), (bits * 30103 + 99999) / 100000)),
              oracle);
  }
}

TEST(StandinNumber, EncodesOciNumbersAsTheProgramDoes) {
  // Bytes the OCI Programmer's Guide shows, then edges of the range.
  const standin::VarnumBytes zero = standin::EncodeVarnum(0);
  EXPECT_EQ(std::vector<unsigned char>(zero.begin(), zero.begin() + 2), (std::vector<unsigned char>{1, 0x80}));
  const standin::VarnumBytes minusFive = standin::EncodeVarnum(-5);
  EXPECT_EQ(std::vector<unsigned char>(minusFive.begin(), minusFive.begin() + 4),
            (std::vector<unsigned char>{3, 0x3E, 0x60, 0x66}));
  for (const std::string& text : std::vector<std::string>{"0", "1", "-5", "123.45", "-123.45", "1e125", "-1e125", "1e-129", "1e-130", "-1e-130",
        "9." + std::string(39, '9') + "e125", "-9." + std::string(39, '9') + "e125", "1e123", "-1e123",
        "0.1234567890123456789012345678901234567891", "-0.1234567890123456789012345678901234567891",
        "12345678901234567890123456789012345678"}) {
    std::optional<standin::Rational> v = standin::ParseNumber(text);
    ASSERT_TRUE(v && standin::HoldAsNumber(*v) == standin::NumberRange::Inside) << text;
    const standin::VarnumBytes ours = standin::EncodeVarnum(*v);
    const std::optional<oci::Varnum> program = oci::TextToVarnum(text);
    ASSERT_TRUE(program) << text;
    EXPECT_EQ(std::vector<unsigned char>(ours.begin(), ours.begin() + ours[0] + 1),
              std::vector<unsigned char>(program->begin(), program->begin() + (*program)[0] + 1))
        << text;
    EXPECT_EQ(standin::DecodeVarnum(program->data()), *v) << text;
    EXPECT_EQ(oci::VarnumToText(ours.data()), standin::NumberText(*v)) << text;
  }
  // Oracle's infinities are no NUMBER of a column: the stand-in reads neither.
  const unsigned char plusInfinity[] = {2, 0xFF, 0x65}, minusInfinity[] = {1, 0x00};
  EXPECT_FALSE(standin::DecodeVarnum(plusInfinity));
  EXPECT_FALSE(standin::DecodeVarnum(minusInfinity));
  // No NUMBER: no length, an infinity, a digit out of range, too many bytes.
  for (const std::vector<unsigned char>& bad :
       {std::vector<unsigned char>{0}, {1, 0x00}, {2, 0xC1, 0x00}, {2, 0xC1, 0x66}, {22, 0xC1}}) {
    standin::VarnumBytes bytes{};
    std::copy(bad.begin(), bad.end(), bytes.begin());
    EXPECT_FALSE(standin::DecodeVarnum(bytes.data())) << int(bad[0]);
  }
}

// ---- The calendar ----

TEST(StandinCalendar, KeepsJulianDaysBeforeTheGregorianSwitch) {
  struct Case {
    int y, m, d;
    bool exists;
  };
  const Case cases[] = {{1582, 10, 4, true},  {1582, 10, 5, false}, {1582, 10, 14, false}, {1582, 10, 15, true},
                        {1500, 2, 29, true},  {1700, 2, 29, false}, {1600, 2, 29, true},   {2000, 2, 29, true},
                        {1, 1, 1, true},      {9999, 12, 31, true}, {0, 1, 1, false},      {-4712, 1, 1, true},
                        {-4713, 12, 31, false}, {10000, 1, 1, false}, {-1, 2, 29, true},   {2023, 4, 31, false}};
  for (const Case& c : cases)
    EXPECT_EQ(standin::ValidDay(c.y, c.m, c.d), c.exists) << c.y << "-" << c.m << "-" << c.d;
  EXPECT_EQ(standin::DayNumber(1582, 10, 15) - standin::DayNumber(1582, 10, 4), 1);
  // Every day from 4712 BC to 9999 comes back from its number.
  for (int64_t n = standin::DayNumber(-4712, 1, 1); n <= standin::DayNumber(9999, 12, 31); n += 997) {
    int y = 0, m = 0, d = 0;
    standin::DayOfNumber(n, y, m, d);
    ASSERT_TRUE(standin::ValidDay(y, m, d)) << n;
    ASSERT_EQ(standin::DayNumber(y, m, d), n) << y << "-" << m << "-" << d;
  }
}

TEST(StandinCalendar, CountsGregorianDaysAsTheProgramAndJulianOnesAsOracle) {
  // From 1582-10-15 on both calendars are Gregorian: the counts differ by 1970-01-01's number.
  const int64_t epoch = standin::DayNumber(1970, 1, 1);
  EXPECT_EQ(epoch, 2440588);
  for (const auto& [y, m, d] : {std::tuple{1582, 10, 15}, {1900, 2, 28}, {2000, 2, 29}, {9999, 12, 31}})
    EXPECT_EQ(standin::DayNumber(y, m, d) - epoch, DaysFromCivil(y, m, d)) << y << "-" << m << "-" << d;
  // Before it the program counts SQL Server's proleptic Gregorian days: Oracle's 0001-01-01 and
  // 1582-10-04 are the Gregorian 0000-12-30 and 1582-10-14.
  EXPECT_EQ(standin::DayNumber(1, 1, 1) - epoch, DaysFromCivil(0, 12, 30));
  EXPECT_EQ(standin::DayNumber(1582, 10, 4) - epoch, DaysFromCivil(1582, 10, 14));
}

TEST(StandinCalendar, MovesOverDaysYearsAndTheSwitch) {
  struct Case {
    standin::CalendarTime from;
    int64_t seconds;
    std::optional<standin::CalendarTime> to;  // nothing: outside Oracle's years
  };
  using T = standin::CalendarTime;
  const Case cases[] = {
      {T{2000, 12, 31, 23, 59, 59}, 1, T{2001, 1, 1, 0, 0, 0}},
      {T{9999, 12, 31, 23, 59, 59}, 1, std::nullopt},
      {T{1582, 10, 4, 23, 59, 59}, 1, T{1582, 10, 15, 0, 0, 0}},
      {T{1500, 2, 28, 23, 59, 59}, 1, T{1500, 2, 29, 0, 0, 0}},
      {T{-1, 12, 31, 23, 59, 59}, 1, T{1, 1, 1, 0, 0, 0}},
      {T{1, 1, 1, 0, 0, 0}, -1, T{-1, 12, 31, 23, 59, 59}},
      {T{-4712, 1, 1, 0, 0, 0}, -1, std::nullopt},
      {T{1582, 10, 15, 12, 0, 0}, -86400, T{1582, 10, 4, 12, 0, 0}},
  };
  const auto same = [](const T& a, const T& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second;
  };
  for (const Case& c : cases) {
    T t = c.from;
    const bool moved = standin::AddSeconds(t, c.seconds);
    EXPECT_EQ(moved, c.to.has_value()) << c.from.year << "-" << c.from.month << "-" << c.from.day;
    if (moved && c.to) {
      EXPECT_TRUE(same(t, *c.to)) << t.year << "-" << t.month << "-" << t.day;
    }
    if (c.seconds != 1 || !c.to) continue;
    T p = c.from;
    AddOneSecond(p.year, p.month, p.day, p.hour, p.minute, p.second);
    EXPECT_TRUE(same(p, *c.to)) << "the program from " << c.from.year << "-" << c.from.month;
  }
}

// ---- Column types ----

TEST(StandinColumnType, ReadsSizesPrecisionsAndSemantics) {
  using standin::LengthSemantics;
  using K = standin::ColumnType::Kind;
  struct Case {
    const char* text;
    LengthSemantics semantics;
    K kind;
    int length, precision, scale;
    bool charSemantics, hasScale;
  };
  const Case cases[] = {
      {"VARCHAR2(10)", LengthSemantics::Byte, K::VarChar2, 10, 0, 0, false, false},
      {"varchar2 ( 10 char )", LengthSemantics::Byte, K::VarChar2, 10, 0, 0, true, false},
      {"VARCHAR2(10 BYTE)", LengthSemantics::Char, K::VarChar2, 10, 0, 0, false, false},
      {"VARCHAR2(10)", LengthSemantics::Char, K::VarChar2, 10, 0, 0, true, false},
      {"NVARCHAR2(10)", LengthSemantics::Byte, K::NVarChar2, 10, 0, 0, true, false},
      {"CHAR", LengthSemantics::Byte, K::Char, 1, 0, 0, false, false},
      {"RAW(16)", LengthSemantics::Char, K::Raw, 16, 0, 0, false, false},
      {"NUMBER", LengthSemantics::Byte, K::Number, 0, 0, 0, false, false},
      {"NUMBER(10,2) NOT NULL", LengthSemantics::Byte, K::Number, 0, 10, 2, false, true},
      {"NUMBER(5)", LengthSemantics::Byte, K::Number, 0, 5, 0, false, true},
      {"NUMBER(*,-3)", LengthSemantics::Byte, K::Number, 0, 38, -3, false, true},
      {"INTEGER", LengthSemantics::Byte, K::Number, 0, 38, 0, false, true},
      {"FLOAT(5)", LengthSemantics::Byte, K::Float, 0, 5, 0, false, false},
      {"FLOAT", LengthSemantics::Byte, K::Float, 0, 126, 0, false, false},
      {"DATE DEFAULT SYSDATE", LengthSemantics::Byte, K::Date, 0, 0, 0, false, false},
      {"CLOB", LengthSemantics::Byte, K::Clob, 0, 0, 0, false, false},
      {"BLOB", LengthSemantics::Byte, K::Blob, 0, 0, 0, false, false},
      {"LONG RAW", LengthSemantics::Byte, K::LongRaw, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    const auto read = standin::ReadColumnType(c.text, c.semantics);
    const auto* t = std::get_if<standin::ColumnType>(&read);
    ASSERT_TRUE(t) << c.text;
    EXPECT_EQ(t->kind, c.kind) << c.text;
    EXPECT_EQ(t->length, c.length) << c.text;
    EXPECT_EQ(t->precision, c.precision) << c.text;
    EXPECT_EQ(t->scale, c.scale) << c.text;
    EXPECT_EQ(t->charSemantics, c.charSemantics) << c.text;
    EXPECT_EQ(t->hasScale, c.hasScale) << c.text;
  }
  const auto stamp = standin::ReadColumnType("TIMESTAMP(3) DEFAULT SYSTIMESTAMP", LengthSemantics::Byte);
  EXPECT_EQ(std::get<standin::ColumnType>(stamp).fraction, 3);
  EXPECT_EQ(std::get<standin::ColumnType>(stamp).end, std::string_view("TIMESTAMP(3)").size());
  const auto plain = standin::ReadColumnType("NUMBER DEFAULT 0", LengthSemantics::Byte);
  EXPECT_EQ(std::get<standin::ColumnType>(plain).end, std::string_view("NUMBER").size());
}

TEST(StandinColumnType, RefusesWithOraclesErrors) {
  const std::pair<const char*, int> cases[] = {
      {"VARCHAR2", 906},       {"VARCHAR2(0)", 1723},    {"VARCHAR2(4001)", 910},   {"VARCHAR2(4000 CHAR)", 0},
      {"CHAR(2001)", 910},     {"RAW(2001)", 910},       {"NVARCHAR2(2001)", 910},  {"NCHAR(1001)", 910},
      {"NVARCHAR2(10 CHAR)", 907}, {"RAW(10 BYTE)", 907}, {"NUMBER(39)", 1727},     {"NUMBER(0)", 1727},
      {"NUMBER(5,128)", 1728}, {"NUMBER(5,-85)", 1728},  {"NUMBER(38,127)", 0},     {"NUMBER(1,-84)", 0},
      {"NUMBER(5", 907},       {"NUMBER(x)", 907},       {"FLOAT(127)", 1724},      {"FLOAT(0)", 1724},
      {"TIMESTAMP(10)", 30088}, {"TIMESTAMP(9)", 0},     {"VARCHAR3(5)", 902},      {"", 902},
      {"DATE(5)", 907},        {"DOUBLE PRECISION", 0},  {"DOUBLE", 902},           {"VARCHAR2(99999999999)", 910},
  };
  for (const auto& [text, code] : cases) {
    const auto read = standin::ReadColumnType(text, standin::LengthSemantics::Byte);
    const auto* refusal = std::get_if<standin::TypeRefusal>(&read);
    EXPECT_EQ(refusal ? refusal->code : 0, code) << text;
  }
}

}  // namespace
}  // namespace kestrel::test
