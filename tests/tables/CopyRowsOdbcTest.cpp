// Copy Rows from one SQLite file to another through the real ODBC driver, checked by reading
// the target back.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "db/odbc/OdbcDriver.h"
#include "support/TestContext.h"
#include "tables/CopyRows.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;

// kBigMemoRow gets a memo of about 3 MiB; kNullNameRow gets a NULL acName, which the target's NOT
// NULL refuses.
constexpr int kRows = 3000;
constexpr int kBigMemoRow = 1500;
constexpr int kNullNameRow = 2000;
// %s follows acName and is filled by Columns: empty for the source, "not null" for the target.
constexpr const char* kColumns =
    "(anId integer, anInt integer, anSmall smallint, anBig bigint, anDec numeric(19,6), anFloat double, "
    "acName varchar(40) %s, acCode char(5), acMemo text, adDate timestamp, abData blob)";

std::string Columns(const char* nameConstraint) {
  std::string s = kColumns;
  return s.replace(s.find("%s"), 2, nameConstraint);
}

void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  // On failure, SQLite's message (or "?" when there is none) is copied before it is freed and then
  // thrown.
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err != nullptr ? err : "?";
    sqlite3_free(err);
    throw std::runtime_error(message);
  }
}

std::string BigMemo() {
  std::string s;
  while (s.size() < 3 * 1024 * 1024) s += "Line " + std::to_string(s.size()) + " of a long memo\r\n";
  return s;
}

void MakeSource(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, "create table tAll " + Columns(""));
  Exec(db, "create table tRX_SQLiStep (acKey varchar(7), acSQLExp text)");
  Exec(db, "insert into tRX_SQLiStep values ('0000001', 'select 1'), ('A000001', 'select 2')");
  // All 3000 inserts run in one transaction and reuse one prepared statement, which is reset after
  // each step.
  Exec(db, "begin");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "insert into tAll values (?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
  const std::string memo = BigMemo();
  // Picked by i%6; for example, i=3 takes -1000000000, which the expected data clamps to
  // -999999999.
  const int64_t ints[] = {5, 999999999, 1000000000, -1000000000, 2147483647, -2147483647};
  for (int i = 1; i <= kRows; ++i) {
    // For example, i=7 gets NULL in every column but anId and acName, which is what the spot check
    // on actual[6] expects.
    const bool nulls = i % 7 == 0;  // every seventh row: NULL wherever the target allows it
    sqlite3_bind_int(st, 1, i);
    if (nulls) {
      for (int c : {2, 3, 4, 5, 6, 8, 9, 10, 11}) sqlite3_bind_null(st, c);
    } else {
      sqlite3_bind_int64(st, 2, ints[i % 6]);
      sqlite3_bind_int(st, 3, -(i % 30000));
      sqlite3_bind_int64(st, 4, int64_t{5000000000} + i);
      // The numeric value is bound as text, for example "3.125" for i=3.
      sqlite3_bind_text(st, 5, (std::to_string(i) + ".125").c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(st, 6, i / 3.0);
      // Odd rows get trailing blanks that the copy is expected to drop.
      sqlite3_bind_text(st, 8, i % 2 ? "ab   " : "abcde", -1, SQLITE_TRANSIENT);
      const std::string text = i == kBigMemoRow ? memo : "memo \xC4\x8D " + std::to_string(i) + "  ";
      sqlite3_bind_text(st, 9, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      // The seconds are 10 + i%50, for example 13 for i=3.
      const std::string date = "2024-02-29 23:59:" + std::to_string(10 + i % 50);
      sqlite3_bind_text(st, 10, date.c_str(), -1, SQLITE_TRANSIENT);
      std::string bytes("\x00\x01\xFF", 3);
      // Three fixed bytes followed by i%100 copies of byte i; for i=3 that is six bytes in all.
      bytes += std::string(static_cast<size_t>(i % 100), static_cast<char>(i));
      sqlite3_bind_blob(st, 11, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    const std::string name = "Name " + std::to_string(i) + "   ";
    // 2000 is not a multiple of 7, so this row's other columns hold values.
    if (i == kNullNameRow) {
      sqlite3_bind_null(st, 7);
    } else {
      sqlite3_bind_text(st, 7, name.c_str(), -1, SQLITE_TRANSIENT);
    }
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "commit");
  sqlite3_close(db);
}

void MakeTarget(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  Exec(db, "create table tAll " + Columns("not null"));
  // This old row is expected to be gone after the copy.
  Exec(db, "insert into tAll (anId, acName) values (-1, 'old row')");
  Exec(db, "create table tRX_SQLiStep (acKey varchar(7), acSQLExp text)");
  // No source table matches tRX_SysNo; its rows are expected to be generated.
  Exec(db, "create table tRX_SysNo (anNo integer, acNote varchar(10))");
  sqlite3_close(db);
}

std::vector<Row> ReadAll(Driver& driver, const std::string& query) {
  // Each call opens its own connection on the given driver.
  std::unique_ptr<Connection> conn = driver.Connect({});
  std::unique_ptr<Statement> st = conn->Prepare(query);
  std::unique_ptr<ResultSet> rs = st->Query();
  std::vector<Row> rows;
  Row row;
  while (rs->Next(row)) rows.push_back(row);
  return rows;
}

TEST(CopyRowsOdbcTest, EveryTypeCopiedExactlyThroughTheOdbcDriver) {
  TestContext t;
  const std::string source = t.PathOf("source.db");
  const std::string target = t.PathOf("target.db");
  MakeSource(source);
  MakeTarget(target);
  std::unique_ptr<Driver> sourceDriver = MakeOdbcDriver("Driver=SQLite3;Database=" + source);
  std::unique_ptr<Driver> targetDriver = MakeOdbcDriver("Driver=SQLite3;Database=" + target);
  // The target driver goes in the first place, the source in the second, and the third is empty.
  t.ctx.SetDrivers({targetDriver.get(), sourceDriver.get(), nullptr});
  t.ctx.orasORA.Open();
  t.ctx.mscSQL.Open();
  t.WriteSnapshot("MigrateTables.vtd", {{"TableName"}, {{"tRX_SysNo"}, {"tAll"}, {"tRX_SQLiStep"}}});

  CopyRowsStep(t.ctx);
  t.ctx.mscSQL.Close();
  t.ctx.orasORA.Close();

  // The one NOT NULL violation is logged as a failed post; nothing else is.
  ASSERT_EQ(t.ErrorEntries().size(), 1u);
  EXPECT_EQ(t.ErrorEntries()[0].statement, "select T.*,T.RowID from tAll T\r\n");
  EXPECT_THAT(t.ErrorEntries()[0].message, ::testing::HasSubstr("NOT NULL"));
  // The step counts as done even though one row was refused.
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCopyRowsDone.Checked());

  // Expected: the source as the driver reads it, with the three documented changes.
  std::vector<Row> expected = ReadAll(*sourceDriver, "select * from tAll order by anId");
  std::vector<Row> actual = ReadAll(*targetDriver, "select * from tAll order by anId");
  ASSERT_EQ(expected.size(), static_cast<size_t>(kRows));
  // Column 6 is acName: the NULL-name row is the one refused.
  std::erase_if(expected, [](const Row& r) { return r[6].IsNull(); });
  // SQLite's ODBC driver reports char(5) as varchar, so both text columns lose trailing blanks.
  auto trimmed = [](const Variant& v) {
    // For an all-blank text, find_last_not_of returns npos, and npos+1 wraps to 0, giving an empty
    // text.
    return Variant(v.text().substr(0, v.text().find_last_not_of(' ') + 1));
  };
  for (Row& r : expected) {
    if (!r[1].IsNull())
      r[1] = Variant(std::max<int64_t>(-999999999, std::min<int64_t>(999999999, r[1].integer())));
    r[6] = trimmed(r[6]);
    if (!r[7].IsNull()) r[7] = trimmed(r[7]);
  }
  // That leaves 2999 rows on each side.
  ASSERT_EQ(actual.size(), expected.size());  // the old row was deleted, the NULL-name row refused
  for (size_t i = 0; i < actual.size(); ++i) {
    ASSERT_EQ(actual[i].size(), expected[i].size());
    for (size_t c = 0; c < actual[i].size(); ++c) {
      ASSERT_EQ(actual[i][c], expected[i][c])
          << "row " << i << " column " << c << ": " << DebugString(actual[i][c]).substr(0, 80) << " vs "
          << DebugString(expected[i][c]).substr(0, 80);
    }
  }

  // Spot checks on values whose form matters.
  const Row& big = actual[kBigMemoRow - 1];
  EXPECT_EQ(big[8].text(), BigMemo());
  // Row 2000 lies later and the old row is gone, so index 2 holds anId 3.
  const Row& third = actual[2];  // anId 3
  EXPECT_EQ(third[1], Variant(int64_t{-999999999}));
  EXPECT_EQ(third[4].AsString(), "3.125");
  EXPECT_EQ(third[7], Variant("ab"));
  EXPECT_EQ(third[8], Variant("memo \xC4\x8D 3  "));  // long text keeps its blanks
  EXPECT_EQ(third[9].AsString(), "2024-02-29 23:59:13");
  EXPECT_EQ(third[10], Variant(Bytes{std::string("\x00\x01\xFF\x03\x03\x03", 6)}));
  const Row& seventh = actual[6];
  // Column 6 is left out because acName is never NULL in the copied rows.
  for (size_t c : {1, 2, 3, 4, 5, 7, 8, 9, 10}) EXPECT_TRUE(seventh[c].IsNull()) << c;

  // Numbers 1 to 32760, with no source table. Afterwards, key '0000001' is expected to read
  // "PL/SQL" while 'A000001' keeps its text.
  EXPECT_EQ(ReadAll(*targetDriver, "select count(*), min(anNo), max(anNo) from tRX_SysNo"),
            (std::vector<Row>{{int64_t{32760}, int64_t{1}, int64_t{32760}}}));
  // The source reports text as long text, so the PL/SQL rule applies.
  EXPECT_EQ(ReadAll(*targetDriver, "select acSQLExp from tRX_SQLiStep order by acKey"),
            (std::vector<Row>{{"PL/SQL"}, {"select 2"}}));
}

}  // namespace
}  // namespace kestrel
