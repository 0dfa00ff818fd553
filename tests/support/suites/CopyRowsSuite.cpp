// Copy Rows posting in arrays, checked by what ends up in the target and in the run log.
// Instantiated per driver: see tests/support/CopyRowsSuite.h.

#include "support/CopyRowsSuite.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "support/BackendContext.h"
#include "tables/CopyRows.h"

namespace kestrel {

using ::testing::ElementsAre;

void CopyRowsSuite::SetUp() {
  backend = GetParam().make();
  OpenOnBackend(t, *backend);
}

void CopyRowsSuite::TearDown() {
  CloseOnBackend(t, *backend);
}

void CopyRowsSuite::Snapshot(const std::string& table) {
  t.WriteTablesSnapshot({table});
}

namespace {

constexpr const char* kQueryLine = "select T.*,T.RowID from tA T\r\n";
// Round trips of every table besides its inserts: the delete, the target query, the commit and
// the count of its rows that checks what Oracle holds.
constexpr long long kTableTrips = 4;
// Round trips of the content check's read of a table of `rows` rows, besides `lobCalls` calls for
// its long values: the execute brings the first 2,000 rows, each fetch past them 2,000 more.
long long VerifyTrips(long long rows, long long lobCalls = 0) {
  return 1 + rows / 2000 + lobCalls;
}

using Lines = std::vector<std::vector<std::string>>;

FakeTable Named(int rows, const std::vector<int>& nullNames) {
  FakeTable source{{{"anId", FieldType::Integer}, {"acName", FieldType::String, 40}}, {}};
  for (int i = 1; i <= rows; ++i) {
    const bool null = std::find(nullNames.begin(), nullNames.end(), i) != nullNames.end();
    source.rows.push_back({i, null ? Variant() : Variant("name " + std::to_string(i))});
  }
  return source;
}

}  // namespace

// The third and the 1,500th rows break a NOT NULL column: each gets the entry of a failed post
// (the query text and the server's message), every other row goes in.
TEST_P(CopyRowsSuite, RefusedRowsOfAnArrayAreLoggedAndTheOthersGoIn) {
  t.sqlServer.CreateTable("tA", Named(2000, {3, 1500}));
  backend->Setup("create table tA (anId integer, acName varchar(40) not null)");
  Snapshot("tA");
  CopyRowsStep(t.ctx);

  const std::vector<LoggedError> entries = t.ErrorEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].statement, kQueryLine);
  EXPECT_EQ(entries[1].statement, kQueryLine);
  EXPECT_FALSE(entries[0].message.empty());
  EXPECT_EQ(entries[0].message, entries[1].message);  // the server's words for a NULL there
  EXPECT_FALSE(t.ctx.FScriptOK);
  EXPECT_EQ(RowsAsText(backend->Rows("select count(*), sum(anId) from tA")),
            (Lines{{"1998", std::to_string(2000 * 2001 / 2 - 3 - 1500)}}));
  EXPECT_EQ(RowsAsText(backend->Rows("select count(*) from tA where anId in (3, 1500)")), (Lines{{"0"}}));
  EXPECT_EQ(t.ctx.sb.PanelCount, "2000");
  EXPECT_EQ(t.ctx.sb.pbDet.Position, 2000);
}

// The memo column stands first in the target, so the insert must move it behind the others;
// 60 KB memos fill arrays to the byte bound; a memo of 5 MB between short ones goes whole; a
// date NULL in every row binds as a date.
TEST_P(CopyRowsSuite, LongValuesGoWholeInArraysBoundedByBytes) {
  const std::string big(5 << 20, 'B');
  FakeTable source{
      {{"anId", FieldType::Integer}, {"acMemo", FieldType::Memo}, {"adDate", FieldType::DateTime}}, {}};
  for (int i = 1; i <= 150; ++i) {
    std::string memo =
        i <= 100 ? std::string(60 << 10, static_cast<char>('a' + i % 26)) : "short " + std::to_string(i);
    if (i == 120) memo = big;
    source.rows.push_back({i, memo, Variant()});
  }
  t.sqlServer.CreateTable("tA", source);
  backend->Setup("create table tA (acMemo " + GetParam().memoType + ", anId integer, adDate timestamp)");
  Snapshot("tA");
  const long long before = RoundTrips();
  CopyRowsStep(t.ctx);
  const long long trips = RoundTrips() - before;

  ASSERT_TRUE(t.ErrorEntries().empty()) << t.ErrorEntries().front().message;
  EXPECT_EQ(RowsAsText(backend->Rows("select count(*), count(adDate), sum(length(acMemo)) from tA")),
            (Lines{{"150", "0", std::to_string(100 * (60 << 10) + (5 << 20) + 49 * 9)}}));
  EXPECT_EQ(backend->Rows("select acMemo from tA where anId = 120"), (std::vector<Row>{{big}}));
  EXPECT_EQ(backend->Rows("select acMemo from tA where anId = 121"), (std::vector<Row>{{"short 121"}}));
  if (GetParam().roundTrips) {
    // Four arrays: rows 1-68 (the byte bound), 69-119, the 5 MB row alone, 121-150. The content
    // check's read gets memos up to 64 K with their rows; the 5 MB one costs its length and a
    // call per MB.
    EXPECT_EQ(trips, kTableTrips + 4 + VerifyTrips(150, 1 + 5));
  }
}

// An error of the table part (here from the window, half-way) keeps the rows posted before it:
// the kept rows are sent, a refused one among them logged before the table's error line, and
// all committed.
TEST_P(CopyRowsSuite, TablePartFailingHalfWayCommitsTheRowsBefore) {
  t.sqlServer.CreateTable("tA", Named(3000, {1200}));
  backend->Setup("create table tA (anId integer, acName varchar(40) not null)");
  Snapshot("tA");
  t.ui.onPump = [this] {
    if (t.ctx.sb.PanelCount == "1500") throw std::runtime_error("the source went away");
  };
  CopyRowsStep(t.ctx);

  EXPECT_EQ(RowsAsText(backend->Rows("select count(*), max(anId) from tA")), (Lines{{"1499", "1500"}}));
  ASSERT_EQ(t.ErrorEntries().size(), 1u);
  const std::vector<std::string>& lines = t.LogLines();
  const auto entry = std::find(lines.begin(), lines.end(), t.ErrorEntries()[0].message);
  const auto failure = std::find(lines.begin(), lines.end(), "the source went away");
  ASSERT_NE(failure, lines.end());
  EXPECT_LT(entry, failure);
  EXPECT_FALSE(t.ctx.orasORA.InTransaction());
}

TEST_P(CopyRowsSuite, SysNoNumbersGoInArrays) {
  backend->Setup("create table tRX_SysNo (anNo integer)");
  Snapshot("tRX_SysNo");
  const long long before = RoundTrips();
  CopyRowsStep(t.ctx);
  const long long trips = RoundTrips() - before;

  EXPECT_TRUE(t.ErrorEntries().empty());
  EXPECT_EQ(
      RowsAsText(backend->Rows("select count(*), count(distinct anNo), min(anNo), max(anNo) from tRX_SysNo")),
      (Lines{{"32760", "32760", "1", "32760"}}));
  if (GetParam().roundTrips) {
    EXPECT_EQ(trips, kTableTrips + 33 + VerifyTrips(32760));
  }
}

// 10,000 rows: ten arrays instead of 10,000 executes.
TEST_P(CopyRowsSuite, RoundTripsOfATenThousandRowTable) {
  if (!GetParam().roundTrips) GTEST_SKIP() << "the target does not count round trips";
  t.sqlServer.CreateTable("tA", Named(10000, {}));
  backend->Setup("create table tA (anId integer, acName varchar(40) not null)");
  Snapshot("tA");

  long long before = RoundTrips();
  CopyRowsStep(t.ctx);
  EXPECT_EQ(RoundTrips() - before, kTableTrips + 10 + VerifyTrips(10000));

  t.ctx.orasqQuery.BatchRows = 0;  // the one-row path
  before = RoundTrips();
  CopyRowsStep(t.ctx);
  EXPECT_EQ(RoundTrips() - before, kTableTrips + 10000 + VerifyTrips(10000));
  EXPECT_EQ(RowsAsText(backend->Rows("select count(*) from tA")), (Lines{{"10000"}}));
}

}  // namespace kestrel
