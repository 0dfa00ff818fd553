// How a table of Copy Rows ends when the run stops in it, when its commit or an array of its
// rows fails as a whole, and how a refused row is named: every case compared with the run that
// had no fault, on the test double.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "support/TestContext.h"
#include "tables/CopyRows.h"

namespace kestrel {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const kLost = "TCP Provider: An existing connection was forcibly closed by the remote host.";
const char* const kTooLarge = "ORA-12899: value too large for column";

enum class Fault { None, Signal, ErrorAfterSignal };

struct StopCase {
  Fault fault;
  int64_t read;
  int64_t inOracle;
  TableAccount::Outcome outcome;
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << (c.fault == Fault::None ? "no stop" : c.fault == Fault::Signal ? "signal" : "error after signal");
}

class CopyRowsStopTest : public ::testing::TestWithParam<StopCase> {
 protected:
  void SetUp() override {
    t.OpenOracle();
    t.OpenSqlServer();
  }
  TestContext t;
};

// Twelve rows, the third refused by Oracle; a second table after it.
TEST_P(CopyRowsStopTest, StoppedTableShowsTheStopAndCountsTheRowsRefusedInItsLastArray) {
  const StopCase& c = GetParam();
  FakeTable rows{{{"anNo", FieldType::Integer}}, {}};
  for (int i = 1; i <= 12; ++i) rows.rows.push_back({i});
  t.sqlServer.CreateTable("tA", rows);
  t.sqlServer.CreateTable("tB", rows);
  t.oracle.Sql("create table tA (anNo integer); create table tB (anNo integer)");
  t.oracle.FailIf(
      [](const std::string& sql, const std::vector<Variant>& p) {
        return sql.starts_with("insert into tA") && p.size() == 1 && p[0].AsString() == "3";
      },
      kTooLarge, 12899);
  if (c.fault == Fault::Signal) t.ui.onPump = [&] { t.ctx.stop.Request(SIGTERM); };  // after 5 rows
  // The source breaks off while the signal arrives: what the call reports no longer counts.
  if (c.fault == Fault::ErrorAfterSignal)
    t.sqlServer.FailFetchAfter("select * from tA", 7, kLost, 10054, [&] { t.ctx.stop.Request(SIGTERM); });
  t.WriteTablesSnapshot({"tA", "tB"});

  if (c.fault == Fault::None) {
    CopyRowsStep(t.ctx);
  } else {
    EXPECT_THROW(CopyRowsStep(t.ctx), RunStopped);
    ASSERT_EQ(t.ctx.account.Tables().size(), 1u);  // tB never began
  }
  const TableAccount& a = t.ctx.account.Tables().at(0);
  EXPECT_EQ(a.rowsRead, c.read);
  EXPECT_EQ(a.rowsRefused, 1);
  EXPECT_EQ(a.oracleRows, c.inOracle);
  EXPECT_EQ(t.oracle.Count("tA"), c.inOracle);  // committed
  EXPECT_EQ(a.Result(), c.outcome);
  EXPECT_EQ(a.tableError, c.fault == Fault::None ? "" : "Stopped by signal SIGTERM");
  EXPECT_EQ(t.ErrorEntries().size(), 1u);  // the refused row, and no count mismatch
  EXPECT_EQ(t.ctx.FLog.Failures(), 1);
  EXPECT_THAT(t.LogLines(), Not(Contains(kLost)));
  EXPECT_EQ(t.ctx.account.Current(), nullptr);
  EXPECT_FALSE(t.ctx.orasORA.InTransaction());
}

INSTANTIATE_TEST_SUITE_P(Stops, CopyRowsStopTest,
                         ::testing::Values(StopCase{Fault::None, 12, 11, TableAccount::Outcome::Refused},
                                           StopCase{Fault::Signal, 5, 4, TableAccount::Outcome::Stopped},
                                           StopCase{Fault::ErrorAfterSignal, 7, 6,
                                                    TableAccount::Outcome::Stopped}));

class CopyRowsEndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.OpenOracle();
    t.OpenSqlServer();
  }
  void TenRows(const std::string& table) {
    FakeTable rows{{{"anNo", FieldType::Integer}}, {}};
    for (int i = 1; i <= 10; ++i) rows.rows.push_back({i});
    t.sqlServer.CreateTable(table, rows);
    t.oracle.Sql("create table " + table + " (anNo integer)");
  }
  TestContext t;
};

TEST_F(CopyRowsEndingTest, SysNoStoppedAtAProgressPointCountsOnlyThePostedNumbers) {
  t.oracle.Sql("create table tRX_SysNo (anNo integer)");
  t.WriteTablesSnapshot({"tRX_SysNo"});
  t.ui.onPump = [&] { t.ctx.stop.Request(SIGINT); };  // at 655, before it is posted
  EXPECT_THROW(CopyRowsStep(t.ctx), RunStopped);
  const TableAccount& a = t.ctx.account.Tables().at(0);
  EXPECT_EQ(a.rowsRead, 654);
  EXPECT_EQ(a.oracleRows, 654);
  EXPECT_EQ(a.tableError, "Stopped by signal SIGINT");
  EXPECT_EQ(a.Result(), TableAccount::Outcome::Stopped);
}

TEST_F(CopyRowsEndingTest, CommitThatFailsStopsTheTableWithItsReasonAndIsCounted) {
  TenRows("tA");
  t.WriteTablesSnapshot({"tA"});
  t.oracle.FailWhen("commit", "ORA-02091: transaction rolled back", 2091).Once();
  EXPECT_THROW(CopyRowsStep(t.ctx), DatabaseError);  // it still leaves the step
  const TableAccount& a = t.ctx.account.Tables().at(0);
  EXPECT_EQ(a.tableError, "ORA-02091: transaction rolled back");
  EXPECT_EQ(a.oracleRows, 0);  // rolled back, and counted so
  EXPECT_NE(a.Result(), TableAccount::Outcome::Complete);
  EXPECT_THAT(t.LogLines(), Contains("ORA-02091: transaction rolled back"));
  EXPECT_GE(t.ctx.FLog.Failures(), 1);
  // The transaction has ended: the next run can start one.
  EXPECT_FALSE(t.ctx.orasORA.InTransaction());
  t.oracle.ClearCalls();
  CopyRowsStep(t.ctx);
  EXPECT_EQ(t.ctx.account.Tables().at(0).Result(), TableAccount::Outcome::Complete);
}

TEST_F(CopyRowsEndingTest, ArrayThatFailsAsAWholeIsSettledByOraclesCount) {
  TenRows("tA");
  TenRows("tB");
  t.WriteTablesSnapshot({"tA", "tB"});
  // tA's array goes in for its first six rows and then fails without saying which rows went in.
  t.oracle.FailBatchAfter("insert into tA", 6, "ORA-03113: end-of-file on communication channel", 3113);
  // tB's as well, and its count cannot be had: the table fails with the reason.
  t.oracle.FailBatchAfter("insert into tB", 4, "ORA-03113: end-of-file on communication channel", 3113);
  t.oracle.FailWhen("select count(*) from tB", "ORA-03114: not connected to ORACLE", 3114);
  CopyRowsStep(t.ctx);

  const TableAccount& a = t.ctx.account.Tables().at(0);
  EXPECT_EQ(a.rowsRead, 10);
  EXPECT_EQ(a.oracleRows, 6);
  EXPECT_EQ(a.rowsRefused, 4);
  EXPECT_EQ(a.RowsWritten(), 6);
  EXPECT_EQ(a.firstRefusal, "ORA-03113: end-of-file on communication channel");
  EXPECT_EQ(a.Result(), TableAccount::Outcome::Refused);  // no false mismatch

  const TableAccount& b = t.ctx.account.Tables().at(1);
  EXPECT_FALSE(b.Mismatch());
  EXPECT_EQ(b.Result(), TableAccount::Outcome::Stopped);
  EXPECT_THAT(b.tableError, HasSubstr("ORA-03113: end-of-file on communication channel"));
  EXPECT_THAT(b.tableError, HasSubstr("10 rows"));
  // Each failed array is one error entry, not one per row.
  EXPECT_THAT(t.ErrorEntries(), Contains(LoggedError{"select T.*,T.RowID from tA T\r\n",
                                                     "ORA-03113: end-of-file on communication channel"}));
  EXPECT_EQ(t.ctx.FLog.Failures(), 3);  // two arrays and tB's count
}

struct RowNameCase {
  bool keyed;  // the index snapshot gives the table a primary key
  std::string line;
};

void PrintTo(const RowNameCase& c, std::ostream* os) {
  *os << (c.keyed ? "primary key" : "no key");
}

class RefusedRowNameTest : public ::testing::TestWithParam<RowNameCase> {
 protected:
  void SetUp() override {
    t.OpenOracle();
    t.OpenSqlServer();
  }
  TestContext t;
};

TEST_P(RefusedRowNameTest, RefusedRowIsNamedByItsKeyAfterOraclesMessage) {
  const std::string longText(150, 'x');
  t.sqlServer.CreateTable("tA", {{{"acNote", FieldType::String, 200},
                                  {"anYear", FieldType::Integer},
                                  {"acCode", FieldType::String, 10},
                                  {"acName", FieldType::String, 10}},
                                 {{longText, 2023, "A", "ok"}, {longText, 2024, "B", "bad"}}});
  t.oracle.Sql(
      "create table tA (acNote varchar(200), anYear integer, acCode varchar(10), acName varchar(10))");
  t.oracle.FailWhenParam(Variant("bad"), kTooLarge, 12899);
  t.WriteTablesSnapshot({"tA"});
  std::vector<Row> indexes{{"tOther", 1, "acX", "PK_tOther", "T", "T"},
                           {"TA", 2, "acCode", "IX_tA", "F", "F"}};
  if (GetParam().keyed) indexes.push_back({"TA", 1, "anYear,acCode", "PK_tA", "T", "T"});
  t.WriteIndexesSnapshot(indexes);
  CopyRowsStep(t.ctx);

  const std::vector<std::string>& lines = t.LogLines();
  const auto at = std::find(lines.begin(), lines.end(), kTooLarge);
  ASSERT_NE(at, lines.end());
  ASSERT_NE(at + 1, lines.end());
  EXPECT_EQ(*(at + 1), GetParam().line);
  EXPECT_EQ(*(at + 2), kSeparatorLine);
  EXPECT_EQ(t.ctx.account.Tables().at(0).rowsRefused, 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, RefusedRowNameTest,
                         ::testing::Values(RowNameCase{true, "Row: anYear=2024, acCode=B"},
                                           RowNameCase{false, "Row: acNote=" + std::string(100, 'x') +
                                                                  ", anYear=2024, acCode=B"}));

}  // namespace
}  // namespace kestrel
