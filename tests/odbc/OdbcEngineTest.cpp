// The driver on both real engines: typed values both ways, long values, blocks, arrays of
// parameter rows, transactions and errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "odbc/OdbcEngines.h"
#include "odbc/OdbcTestUtil.h"

namespace kestrel::test {
namespace {

struct EngineCase {
  const char* name;
  std::unique_ptr<Engine> (*make)();
  FieldType numeric;  // SQLite's driver reports numeric(p,s) as a double
  FieldType fixedChar;
  int nanosecond;  // the finest fraction of a second the engine keeps (SQLite's driver: milliseconds)
};

class OdbcEngineTest : public ::testing::TestWithParam<EngineCase> {
 protected:
  void SetUp() override {
    engine_ = GetParam().make();
    conn_ = engine_->Connect();
  }
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Connection> conn_;
};

TEST_P(OdbcEngineTest, EveryTypeGoesInAsParameterAndComesBackTyped) {
  engine_->Drop(*conn_, "tTypes");
  conn_->Execute("create table tTypes (id int, a int, b smallint, c bigint, d numeric(12,3), e " +
                 engine_->DoubleType() + ", f varchar(20), g char(5), h text, i timestamp, j " + engine_->BoolType() +
                 ", k " + engine_->BlobType() + ")");
  const DateTime when{2024, 2, 29, 23, 59, 58, GetParam().nanosecond};
  const Variant dec = GetParam().numeric == FieldType::Decimal ? Variant(Decimal{"-123456789.125"})
                                                                : Variant(-123456789.125);
  auto insert = conn_->Prepare("insert into tTypes values (?,?,?,?,?,?,?,?,?,?,?,?)");
  insert->Execute({1, 2147483647, -32768, int64_t{9223372036854775807}, dec, 0.1, "Grüße ščž €", "ab", "x",
                   when, true, Bytes{std::string("\0\x01\xff", 3)}});
  insert->Execute({2, Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(),
                   Variant(), Variant(), Variant()});
  insert->Execute({3, 0, 0, int64_t{0}, Variant(), Variant(), "", Variant(), "", Variant(), false, Bytes{}});

  std::vector<ColumnInfo> cols;
  auto rows = ReadAll(*conn_, "select * from tTypes order by id", &cols);
  std::vector<FieldType> types;
  for (const auto& c : cols) types.push_back(c.type);
  EXPECT_THAT(types, ::testing::ElementsAre(FieldType::Integer, FieldType::Integer, FieldType::SmallInt,
                                            FieldType::LargeInt, GetParam().numeric, FieldType::Float,
                                            FieldType::String, GetParam().fixedChar, FieldType::Memo,
                                            FieldType::DateTime, FieldType::Boolean, FieldType::Blob));
  EXPECT_EQ(cols[6].size, 20);
  ASSERT_EQ(rows.size(), 3u);
  const std::string fixed = GetParam().fixedChar == FieldType::FixedChar ? "ab   " : "ab";
  EXPECT_EQ(rows[0], (Row{1, 2147483647, -32768, int64_t{9223372036854775807}, dec, 0.1, "Grüße ščž €", fixed, "x",
                          when, true, Bytes{std::string("\0\x01\xff", 3)}}));
  EXPECT_EQ(rows[1], (Row{2, Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(),
                          Variant(), Variant(), Variant()}));
  // The empty string and the empty byte string stay apart from NULL.
  EXPECT_EQ(rows[2], (Row{3, 0, 0, int64_t{0}, Variant(), Variant(), "", Variant(), "", Variant(), false, Bytes{}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, OdbcEngineTest,
                         ::testing::Values(EngineCase{"SQLite", &MakeSqliteEngine, FieldType::Float, FieldType::String,
                                                      123000000},
                                           EngineCase{"PostgreSQL", &MakePostgresEngine, FieldType::Decimal,
                                                      FieldType::FixedChar, 123456000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::test
