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
  const char* unboundedVarchar;  // a column type whose reported size the values may exceed
  const char* uniqueViolation;   // words of the server's message
  const char* noSuchTable;
  bool singleReal;  // real is a 4-byte float (SQLite's is a double)
  const char* notNullViolation;
};

void PrintTo(const EngineCase& c, std::ostream* os) {
  *os << c.name;
}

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
                 engine_->DoubleType() + ", f varchar(20), g char(5), h text, i timestamp, j " +
                 engine_->BoolType() + ", k " + engine_->BlobType() + ")");
  const DateTime when{2024, 2, 29, 23, 59, 58, GetParam().nanosecond};
  const Variant dec =
      GetParam().numeric == FieldType::Decimal ? Variant(Decimal{"-123456789.125"}) : Variant(-123456789.125);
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
  EXPECT_EQ(rows[0], (Row{1, 2147483647, -32768, int64_t{9223372036854775807}, dec, 0.1, "Grüße ščž €", fixed,
                          "x", when, true, Bytes{std::string("\0\x01\xff", 3)}}));
  EXPECT_EQ(rows[1], (Row{2, Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant(),
                          Variant(), Variant(), Variant(), Variant()}));
  // The empty string and the empty byte string stay apart from NULL.
  EXPECT_EQ(rows[2],
            (Row{3, 0, 0, int64_t{0}, Variant(), Variant(), "", Variant(), "", Variant(), false, Bytes{}}));
}

// Several megabytes of non-ASCII text and of every byte value, both ways, byte for byte; the
// server counts the characters, so the text arrived as UTF-8 and not as bytes of another code page.
TEST_P(OdbcEngineTest, LongValuesArriveWhole) {
  engine_->Drop(*conn_, "tLong");
  conn_->Execute("create table tLong (id int, memo text, bin " + engine_->BlobType() + ")");
  std::string text, bytes;
  size_t chars = 0;
  while (text.size() < 5'000'000) {
    text += "Žabe in čmrlji — 𝄞 ";  // 2-, 3- and 4-byte characters
    chars += 19;
  }
  for (int i = 0; bytes.size() < 3'000'000; ++i) bytes += static_cast<char>(i * 7);
  conn_->Prepare("insert into tLong values (?,?,?)")->Execute({1, text, Bytes{bytes}});

  auto rows = ReadAll(*conn_, "select memo, bin, length(memo), 'šč€' from tLong");
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0][0].kind(), Variant::Kind::Text);
  EXPECT_TRUE(rows[0][0].text() == text)
      << "text of " << rows[0][0].text().size() << " bytes, expected " << text.size();
  ASSERT_EQ(rows[0][1].kind(), Variant::Kind::Bytes);
  EXPECT_TRUE(rows[0][1].bytes().data == bytes) << "bytes: " << rows[0][1].bytes().data.size();
  EXPECT_EQ(rows[0][2].AsInteger(), static_cast<int64_t>(chars));
  EXPECT_EQ(rows[0][3], Variant("šč€"));
}

// A value longer than the size its column reports (SQLite keeps no varchar(n) to n; PostgreSQL's
// driver reports an unbounded varchar as 255) still arrives whole from a block of rows.
TEST_P(OdbcEngineTest, ValueLongerThanItsDeclaredSizeIsNotCut) {
  engine_->Drop(*conn_, "tOver");
  conn_->Execute("create table tOver (id int, s " + std::string(GetParam().unboundedVarchar) + ")");
  std::vector<Row> in;
  for (int i = 0; i < 50; ++i)
    in.push_back({i, std::string(static_cast<size_t>(i % 7 == 3 ? 3000 : 2), 'a' + i % 26)});
  conn_->Prepare("insert into tOver values (?,?)")->ExecuteBatch(in);
  std::vector<ColumnInfo> cols;
  auto rows = ReadAll(*conn_, "select id, s from tOver order by id", &cols);
  EXPECT_EQ(cols[1].type, FieldType::String);
  EXPECT_EQ(rows, in);
}

// A 4-byte real comes back as the digits it was written with (not 0.100000001490116), bound in
// blocks and read alone.
TEST_P(OdbcEngineTest, RealKeepsItsShortestDigits) {
  engine_->Drop(*conn_, "tReal");
  conn_->Execute("create table tReal (id int, r real, m text)");
  conn_->Prepare("insert into tReal values (?,?,?)")->ExecuteBatch({{1, 0.1, "x"}, {2, -1234.5678, "y"}});
  const Variant a = GetParam().singleReal ? Variant(Decimal{"0.1"}) : Variant(0.1);
  const Variant b = GetParam().singleReal ? Variant(Decimal{"-1234.5677"}) : Variant(-1234.5678);
  EXPECT_EQ(ReadAll(*conn_, "select r from tReal order by id"), (std::vector<Row>{{a}, {b}}));
  EXPECT_EQ(ReadAll(*conn_, "select r, m from tReal order by id"), (std::vector<Row>{{a, "x"}, {b, "y"}}));
}

TEST_P(OdbcEngineTest, ReadsHundredThousandRowsInBlocks) {
  engine_->Drop(*conn_, "tMany");
  conn_->Execute("create table tMany (n int, s varchar(20), x " + engine_->DoubleType() + ")");
  conn_->Execute(
      "insert into tMany with recursive r(n) as (select 1 union all select n + 1 from r where n < 100000) "
      "select n, 'row ' || n, n * 0.5 from r");
  auto stmt = conn_->Prepare("select n, s, x from tMany order by n");
  auto rs = stmt->Query();
  int64_t expect = 0;
  for (Row r; rs->Next(r);) {
    ++expect;
    if (r[0].integer() != expect || r[1].text() != "row " + std::to_string(expect) ||
        r[2].floating() != expect * 0.5)
      FAIL() << "row " << expect << ": " << DebugString(r[0]) << " " << DebugString(r[1]);
  }
  EXPECT_EQ(expect, 100000);
}

// Rows that fail do not stop the others, and each failure is reported against its own row.
TEST_P(OdbcEngineTest, BatchReportsEachFailedRow) {
  engine_->Drop(*conn_, "tBatch");
  conn_->Execute("create table tBatch (id int primary key, s varchar(10), d timestamp)");
  const DateTime d{2001, 1, 2, 3, 4, 5, 0};
  std::vector<Row> rows = {
      {1, "a", d}, {2, Variant(), Variant()}, {1, "dup", d}, {3, "c", Variant()}, {2, "dup", d}, {4, "", d}};
  auto result = conn_->Prepare("insert into tBatch values (?,?,?)")->ExecuteBatch(rows);
  ASSERT_EQ(result.size(), rows.size());
  for (size_t i : {0, 1, 3, 5})
    EXPECT_FALSE(result[i].has_value()) << "row " << i << ": " << result[i]->what();
  for (size_t i : {2, 4}) {
    ASSERT_TRUE(result[i].has_value()) << "row " << i;
    EXPECT_THAT(result[i]->what(), ::testing::HasSubstr(GetParam().uniqueViolation));
    EXPECT_FALSE(result[i]->SqlState().empty());
  }
  EXPECT_EQ(ReadAll(*conn_, "select id, s, d from tBatch order by id"),
            (std::vector<Row>{{1, "a", d}, {2, Variant(), Variant()}, {3, "c", Variant()}, {4, "", d}}));
}

// Arrays of 2,000 rows whose 3rd and 1,500th rows are refused: exactly those two carry the server's
// message, every other row is in, in autocommit mode and inside a transaction alike.
TEST_P(OdbcEngineTest, BatchNamesExactlyTheRefusedRowsOfAnArray) {
  for (bool inTransaction : {false, true}) {
    SCOPED_TRACE(inTransaction ? "in a transaction" : "autocommit");
    engine_->Drop(*conn_, "tRefused");
    conn_->Execute("create table tRefused (id int not null, s varchar(20) not null, d timestamp)");
    const DateTime d{2020, 2, 29, 12, 0, 0, 0};
    std::vector<Row> rows;
    for (int i = 1; i <= 2000; ++i)
      rows.push_back({i, i == 3 || i == 1500 ? Variant() : Variant("row " + std::to_string(i)),
                      i % 2 ? Variant(d) : Variant()});
    conn_->SetAutoCommit(!inTransaction);
    auto result = conn_->Prepare("insert into tRefused values (?,?,?)")->ExecuteBatch(rows);
    if (inTransaction) conn_->Commit();
    conn_->SetAutoCommit(true);
    ASSERT_EQ(result.size(), rows.size());
    std::vector<size_t> refused;
    for (size_t i = 0; i < result.size(); ++i)
      if (result[i]) {
        refused.push_back(i + 1);
        EXPECT_THAT(result[i]->what(), ::testing::HasSubstr(GetParam().notNullViolation));
      }
    EXPECT_THAT(refused, ::testing::ElementsAre(3, 1500));
    rows.erase(rows.begin() + 1499);
    rows.erase(rows.begin() + 2);
    EXPECT_EQ(ReadAll(*conn_, "select id, s, d from tRefused order by id"), rows);
  }
}

// A column NULL in every row, a multi-megabyte memo and blob between short values, and rows that
// cannot join the array (a value that cannot be bound, another kind, a wrong number of values):
// those fail or go in by themselves, the others go in whole.
TEST_P(OdbcEngineTest, BatchCarriesLongValuesNullColumnsAndOddRows) {
  engine_->Drop(*conn_, "tMixed");
  conn_->Execute("create table tMixed (id int, n int, memo text, bin " + engine_->BlobType() +
                 ", d timestamp)");
  std::string memo;
  while (memo.size() < 6'000'000) memo += "Dolga vrstica — čšž 𝄞 ";
  const std::string bytes(3'000'000, '\x7f');
  const DateTime d{1999, 12, 31, 23, 59, 59, 0};
  std::vector<Row> rows;
  for (int i = 1; i <= 9; ++i)
    rows.push_back({i, Variant(), i == 5 ? memo : "short " + std::to_string(i),
                    Bytes{i == 5 ? bytes : std::string(1, static_cast<char>(i))}, d});
  rows[1][4] = DateTime{2001, 13, 1, 0, 0, 0, 0};  // no 13th month: cannot be bound
  rows[6][0] = Decimal{"7"};                       // another kind: goes alone, and in
  rows[7].pop_back();                              // one value short
  // The target's own column types, as a describe gives them: the all-NULL column binds as its type.
  std::vector<ColumnInfo> columns;
  ReadAll(*conn_, "select * from tMixed where 1 = 0", &columns);
  auto insert = conn_->Prepare("insert into tMixed values (?,?,?,?,?)");
  insert->SetParamTypes(columns);
  auto result = insert->ExecuteBatch(rows);
  ASSERT_EQ(result.size(), rows.size());
  std::vector<size_t> refused;
  for (size_t i = 0; i < result.size(); ++i)
    if (result[i]) refused.push_back(i + 1);
  EXPECT_THAT(refused, ::testing::ElementsAre(2, 8));
  EXPECT_THAT(result[1]->what(), ::testing::HasSubstr("Parameter 5"));
  EXPECT_THAT(result[7]->what(), ::testing::HasSubstr("Row 8 has 4 values"));

  auto back = ReadAll(*conn_, "select id, n, memo, bin, d from tMixed order by id");
  ASSERT_EQ(back.size(), 7u);
  for (const Row& r : back) {
    const int64_t id = r[0].AsInteger();
    EXPECT_TRUE(r[1].IsNull()) << id;
    EXPECT_TRUE(r[2].text() == (id == 5 ? memo : "short " + std::to_string(id))) << id;
    EXPECT_TRUE(r[3].bytes().data == (id == 5 ? bytes : std::string(1, static_cast<char>(id)))) << id;
    EXPECT_EQ(r[4], Variant(d)) << id;
  }
}

// Byte strings of different lengths in one array: each goes in with its own length, whatever the
// lengths of the rows around it, trailing zero bytes and all.
TEST_P(OdbcEngineTest, BatchKeepsEveryByteStringsOwnLength) {
  engine_->Drop(*conn_, "tBytes");
  conn_->Execute("create table tBytes (id int, b " + engine_->BlobType() + ")");
  const std::vector<std::string> values = {std::string("\x00\x01\xFF\x01", 4),
                                           std::string("\x00\x01\xFF\x02\x02", 5),
                                           std::string("\x00\x01\xFF\x03\x03\x03", 6),
                                           std::string("\x00", 1),
                                           std::string("ab\x00", 3),
                                           std::string("ab\x00\x00", 4),
                                           std::string(),
                                           std::string("\x01\x00\x00\x00\x00\x00\x00", 7),
                                           std::string("\xFF", 1)};
  std::vector<ColumnInfo> columns;
  ReadAll(*conn_, "select * from tBytes where 1 = 0", &columns);
  auto insert = conn_->Prepare("insert into tBytes values (?,?)");
  insert->SetParamTypes(columns);
  std::vector<Row> rows;
  for (size_t i = 0; i < values.size(); ++i) rows.push_back({static_cast<int>(i), Bytes{values[i]}});
  rows.insert(rows.begin() + 2, {static_cast<int>(values.size()), Variant()});  // NULL between lengths
  for (const auto& error : insert->ExecuteBatch(rows)) EXPECT_FALSE(error.has_value()) << error->what();

  auto back = ReadAll(*conn_, "select id, b from tBytes order by id");
  ASSERT_EQ(back.size(), rows.size());
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(back[i][1].kind(), Variant::Kind::Bytes) << i;
    EXPECT_EQ(back[i][1].bytes().data, values[i]) << "value " << i;
  }
  EXPECT_TRUE(back.back()[1].IsNull());
}

// Checkpoints inside the caller's transaction keep its outcome with the caller: rolled back, the
// batch leaves nothing, even with a refused row in it.
TEST_P(OdbcEngineTest, BatchInsideATransactionRollsBackWithIt) {
  engine_->Drop(*conn_, "tUndo");
  conn_->Execute("create table tUndo (id int not null)");
  conn_->SetAutoCommit(false);
  auto result = conn_->Prepare("insert into tUndo values (?)")->ExecuteBatch({{1}, {Variant()}, {3}, {4}});
  conn_->Rollback();
  conn_->SetAutoCommit(true);
  EXPECT_TRUE(result[1].has_value());
  EXPECT_EQ(ReadAll(*conn_, "select count(*) from tUndo"), (std::vector<Row>{{int64_t{0}}}));
}

TEST_P(OdbcEngineTest, TransactionsCommitAndRollBack) {
  engine_->Drop(*conn_, "tTx");
  conn_->Execute("create table tTx (id int)");
  auto insert = conn_->Prepare("insert into tTx values (?)");
  conn_->SetAutoCommit(false);
  insert->Execute({1});
  conn_->Rollback();
  insert->Execute({2});
  EXPECT_EQ(insert->Execute({3}), 1);
  conn_->Commit();
  conn_->SetAutoCommit(true);
  insert->Execute({4});
  // A second session sees what was committed, and autocommit is on again.
  auto other = engine_->Connect();
  EXPECT_EQ(ReadAll(*other, "select id from tTx order by id"), (std::vector<Row>{{2}, {3}, {4}}));
}

TEST_P(OdbcEngineTest, ErrorsCarryTheServersWordsAndState) {
  try {
    conn_->Execute("select * from tNoSuchTable");
    FAIL() << "no error";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr(GetParam().noSuchTable));
    EXPECT_FALSE(e.SqlState().empty());
  }
  // Rows affected, and none for a searched update that finds nothing.
  engine_->Drop(*conn_, "tCount");
  conn_->Execute("create table tCount (id int)");
  conn_->Execute("insert into tCount values (1), (2), (3)");
  EXPECT_EQ(conn_->Prepare("update tCount set id = id + 10 where id > ?")->Execute({1}), 2);
  EXPECT_EQ(conn_->Prepare("delete from tCount where id = ?")->Execute({99}), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, OdbcEngineTest,
    ::testing::Values(EngineCase{"SQLite", &MakeSqliteEngine, FieldType::Float, FieldType::String, 123000000,
                                 "varchar(5)", "UNIQUE constraint failed", "no such table", false,
                                 "NOT NULL constraint failed"},
                      EngineCase{"PostgreSQL", &MakePostgresEngine, FieldType::Decimal, FieldType::FixedChar,
                                 123456000, "varchar", "duplicate key value violates unique constraint",
                                 "does not exist", true, "null value in column"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrel::test
