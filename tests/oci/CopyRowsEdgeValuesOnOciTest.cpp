// Copy Rows end to end: a SQLite file read through the ODBC driver stands for SQL Server, the
// stand-in client library for Oracle, holding every value to its declared column type. The edge
// values are those where a copy can change data: the widest decimals, text at and beyond
// VARCHAR2's 4,000 bytes, multi-byte text at the column limit, the ends of SQL Server's date
// ranges, NULL and blank-only text.
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OciTestSupport.h"
#include "connect/ConnectStep.h"
#include "db/odbc/OdbcDriver.h"
#include "support/TestContext.h"
#include "tables/CopyRows.h"

namespace kestrel::test {
namespace {

using testing::HasSubstr;

constexpr std::nullopt_t null = std::nullopt;
const std::string k38Digits = "1234567890123456789012345678.1234567891";
const std::string kMinus38Nines = "-" + std::string(38, '9');
const std::string kCz = "\xC4\x8D";  // "č", two bytes in UTF-8

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

using Text = std::optional<std::string>;  // nullopt: NULL

struct SourceRow {
  int id;
  Text dec, big, text, name, code, date, stamp, note;
};

// The source as SQL Server would hold it, but for the decimals: SQLite keeps numeric values as
// doubles and its ODBC driver reports numeric columns as double, so the 38-digit values travel
// as text here (Oracle converts them into NUMBER with the session's '.' decimal point); exact
// decimals from ODBC are read on PostgreSQL in the ODBC suite.
void MakeSource(const std::string& path, const std::vector<SourceRow>& rows) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "create table tEdge (anId integer, anDec varchar(60), anBig varchar(60), "
               "acText varchar(8000), acName varchar(10), acCode char(4), adDate datetime, adStamp datetime, "
               "acNote varchar(20))",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "insert into tEdge values (?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
  for (const SourceRow& r : rows) {
    sqlite3_bind_int(st, 1, r.id);
    int i = 2;
    for (const Text* v : {&r.dec, &r.big, &r.text, &r.name, &r.code, &r.date, &r.stamp, &r.note}) {
      if (*v)
        sqlite3_bind_text(st, i, (*v)->data(), static_cast<int>((*v)->size()), SQLITE_TRANSIENT);
      else
        sqlite3_bind_null(st, i);
      ++i;
    }
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}

class CopyRowsOnOci : public OciTest {
 protected:
  void SetUp() override {
    OciTest::SetUp();
    OciStandin_AddAccount("system", "manager");
  }
  void TearDown() override {
    t.ctx.mscSQL.Close();
    t.ctx.orasORA.Close();
    OciTest::TearDown();
  }
  // Opens both sides as the Connect step leaves them (the five session statements included).
  void Open(Driver& source) {
    t.ctx.SetDrivers({driver.get(), &source, &t.catalogue});
    BindConnectEvents(t.ctx);
    t.ctx.orasORA.Server = "orahost:1521:ORCL";
    t.OpenOracle("system", "manager");
    t.ctx.mscSQL.Open();
  }
  std::vector<Row> Target(const std::string& sql) {
    auto rs = t.ctx.orasORA.Conn().Prepare(sql)->Query();
    std::vector<Row> rows;
    Row row;
    while (rs->Next(row)) rows.push_back(row);
    return rows;
  }

  TestContext t;
};

TEST_F(CopyRowsOnOci, EdgeValuesArriveExactOrAreRefusedAsOracleRefusesThem) {
  const std::vector<SourceRow> source = {
      // The widest decimals, 4,000 bytes of text, multi-byte text filling its column, datetime's floor.
      {1, k38Digits, std::string(38, '9'), std::string(4000, 'x'), Repeat(kCz, 10), "AB",
       "1753-01-01 00:00:00.000", "1753-01-01 00:00:00.000", "note"},
      // 4,001 bytes: more than a VARCHAR2 holds.
      {2, "-0.0000000001", kMinus38Nines, std::string(4001, 'x'), "a", "A", null, null, null},
      // datetime's ceiling; 2,000 two-byte characters are 4,000 bytes.
      {3, "0", "0", Repeat(kCz, 2000), "b", "B", "9999-12-31 23:59:59.997", "9999-12-31 23:59:59.997", "x"},
      // datetime2's floor and ceiling.
      {4, null, null, null, null, null, "0001-01-01 00:00:00", "9999-12-31 23:59:59.9999999", null},
      // smalldatetime's floor and ceiling; NULL and blank-only texts.
      {5, null, null, null, null, "    ", "1900-01-01 00:00:00", "2079-06-06 23:59:00", "   "},
      // A day SQL Server's Gregorian calendar has and Oracle's does not (the 1582 switch).
      {6, "1", "1", "t", "c", "C", "1582-10-10 00:00:00", "2000-01-01 00:00:00", "y"},
  };
  TempDir dir;
  const std::string path = dir.Path() + "source.db";
  MakeSource(path, source);
  std::unique_ptr<Driver> sqlite = MakeOdbcDriver("Driver=SQLite3;Database=" + path);
  Open(*sqlite);
  t.ctx.orasORA.Conn().Execute(
      "CREATE TABLE TEDGE (ANID NUMBER(9), ANDEC NUMBER(38,10), ANBIG NUMBER(38), ACTEXT VARCHAR2(4000), "
      "ACNAME VARCHAR2(10), ACCODE CHAR(4), ADDATE DATE, ADSTAMP TIMESTAMP(6), ACNOTE VARCHAR2(20))");
  t.WriteSnapshot("MigrateTables.vtd", {{"TableName"}, {{"tEdge"}}});

  CopyRowsStep(t.ctx);

  // Rows Oracle refuses are logged, each with Oracle's error, and the others go in.
  std::vector<std::string> messages;
  for (const LoggedError& e : t.ErrorEntries()) messages.push_back(e.message);
  EXPECT_THAT(
      messages,
      testing::UnorderedElementsAre(
          // Refused by the driver before sending, as its bind is fixed from the column: the entry
          // names table and column.
          HasSubstr("Table tEdge, column ACTEXT: ORA-12899: value too large for column (actual: 4001, "
                    "maximum: 4000)"),
          HasSubstr("ORA-01841"), HasSubstr("ORA-01839: date not valid for month specified")));

  const std::vector<Row> rows = Target("select * from tEdge order by anId");
  std::map<int64_t, Row> byId;
  for (const Row& r : rows) byId[r.at(0).AsInteger()] = r;
  EXPECT_EQ(byId.size(), 3u) << "rows 2, 4 and 6 refused";

  // Row 1: every value whole.
  ASSERT_TRUE(byId.count(1));
  const Row& one = byId[1];
  EXPECT_EQ(one[1], Variant(Decimal{k38Digits}));
  EXPECT_EQ(one[2], Variant(Decimal{std::string(38, '9')}));
  EXPECT_EQ(one[3], Variant(std::string(4000, 'x')));
  EXPECT_EQ(one[4], Variant(Repeat(kCz, 10)));
  EXPECT_EQ(one[5], Variant("AB  ")) << "CHAR pads to its length";
  EXPECT_EQ(one[6], Variant(DateTime{1753, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(one[7], Variant(DateTime{1753, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(one[8], Variant("note"));

  // Row 3: a DATE holds whole seconds, so datetime's .997 is cut there and kept in the TIMESTAMP.
  ASSERT_TRUE(byId.count(3));
  const Row& three = byId[3];
  EXPECT_EQ(three[1], Variant(Decimal{"0"}));
  EXPECT_EQ(three[3], Variant(Repeat(kCz, 2000)));
  EXPECT_EQ(three[6], Variant(DateTime{9999, 12, 31, 23, 59, 59, 0}));
  EXPECT_EQ(three[7], Variant(DateTime{9999, 12, 31, 23, 59, 59, 997000000}));

  // Row 5: NULL stays NULL; a blank-only varchar keeps one blank, where trimming its trailing
  // blanks would leave '', which Oracle stores as NULL.
  ASSERT_TRUE(byId.count(5));
  const Row& five = byId[5];
  EXPECT_TRUE(five[1].IsNull());
  EXPECT_TRUE(five[4].IsNull());
  EXPECT_EQ(five[8], Variant(" "));
  EXPECT_EQ(five[6], Variant(DateTime{1900, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(five[7], Variant(DateTime{2079, 6, 6, 23, 59, 0, 0}));
}

}  // namespace
}  // namespace kestrel::test
