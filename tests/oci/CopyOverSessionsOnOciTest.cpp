// Copy Rows over four sessions into the stand-in Oracle (one transaction per session, sessions on
// several threads), with the test double as the SQL Server source: every row in its table, every
// table accounted, entries whole, a cut session, a stop signal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <map>
#include <set>

#include "OciStandin.h"
#include "OciStandinBackend.h"
#include "support/BackendContext.h"
#include "support/TestContext.h"
#include "tables/CopyRows.h"

namespace kestrel {
namespace {

using ::testing::HasSubstr;

class CopyOverSessionsTest : public testing::Test {
 protected:
  void SetUp() override {
    OpenOnBackend(t, backend);
    // The tables are made in the account's own schema, which the copy's sessions then work in.
    t.ctx.form.eORADatabaseName.SetText(backend.Params().username);
    t.ctx.config.copySessions = 4;
    t.ctx.config.copyPartMinRows = 50;
    t.ctx.orasqQuery.BatchRows = 25;  // several arrays per table
  }
  void TearDown() override { CloseOnBackend(t, backend); }

  // Table `name` on both sides with `rows` rows (anId 1..rows, acName NOT NULL in Oracle); the
  // ids in `nullNames` have no name, which Oracle refuses.
  void MakeTable(const std::string& name, int rows, const std::vector<int>& nullNames = {}) {
    FakeTable source{{{"anId", FieldType::Integer}, {"acName", FieldType::String, 40}}, {}};
    for (int i = 1; i <= rows; ++i) {
      const bool null = std::find(nullNames.begin(), nullNames.end(), i) != nullNames.end();
      source.rows.push_back({i, null ? Variant() : Variant("name " + std::to_string(i))});
    }
    t.sqlServer.CreateTable(name, source);
    backend.Setup("create table " + name + " (anId NUMBER(9), acName VARCHAR2(40) NOT NULL)");
  }

  int64_t OracleCount(const std::string& table) {
    return backend.Rows("select count(*) from " + table)[0][0].AsInteger();
  }
  int64_t DistinctIds(const std::string& table) {
    return backend.Rows("select count(distinct anId) from " + table)[0][0].AsInteger();
  }
  std::map<std::string, const TableAccount*> Accounts() const {
    std::map<std::string, const TableAccount*> out;
    for (const TableAccount& a : t.ctx.account.Tables()) out[a.name] = &a;
    return out;
  }

  OciStandinBackend backend;
  TestContext t;
};

TEST_F(CopyOverSessionsTest, EveryRowReachesItsTableAndEveryTableIsAccountedWithWholeEntries) {
  const std::map<std::string, int> sizes = {{"tA", 130}, {"tB", 7},  {"tC", 64},
                                            {"tD", 0},   {"tE", 41}, {"tF", 300}};
  MakeTable("tA", 130, {17});
  MakeTable("tB", 7);
  MakeTable("tC", 64, {3, 60});
  MakeTable("tD", 0);
  MakeTable("tE", 41);
  MakeTable("tF", 300);
  backend.Setup("create table tRX_SysNo (anNo NUMBER(9))");
  t.WriteTablesSnapshot({"tA", "tB", "tC", "tD", "tE", "tF", "tRX_SysNo"});
  t.WriteIndexesSnapshot({{"tF", 1, "anId", "PK_tF", "T", "T"}});

  // Each table's console line takes its rows from its account, adding up to the totals line.
  std::multiset<std::string> consoleLines;
  long long consoleRows = 0;
  t.ctx.OnTableCopied = [&](const std::string& table, long long rows, double) {
    consoleLines.insert(table);
    consoleRows += rows;
    if (table == "tRX_SysNo") {
      EXPECT_EQ(rows, 32760);
    }
  };
  CopyRowsStep(t.ctx);

  EXPECT_EQ(consoleLines, (std::multiset<std::string>{"tA", "tB", "tC", "tD", "tE", "tF", "tRX_SysNo"}));
  EXPECT_EQ(consoleRows, t.ctx.account.Totals().rowsRead);
  EXPECT_EQ(t.ctx.sb.pb.Position, t.ctx.sb.pb.Max);
  const auto accounts = Accounts();
  ASSERT_EQ(accounts.size(), 7u);
  for (const auto& [table, rows] : sizes) {
    const TableAccount& a = *accounts.at(table);
    const int refused = table == "tA" ? 1 : table == "tC" ? 2 : 0;
    EXPECT_EQ(a.rowsRead, rows) << table;
    EXPECT_EQ(a.rowsRefused, refused) << table;
    EXPECT_EQ(a.oracleRows, rows - refused) << table;
    EXPECT_EQ(OracleCount(table), rows - refused) << table;
    EXPECT_EQ(DistinctIds(table), rows - refused) << table;
    EXPECT_TRUE(a.tableError.empty()) << table << ": " << a.tableError;
  }
  EXPECT_EQ(OracleCount("tRX_SysNo"), 32760);
  EXPECT_EQ(accounts.at("tRX_SysNo")->Result(), TableAccount::Outcome::Complete);

  // Three refused rows, three whole entries naming their tables, in whatever order they came.
  std::multiset<std::string> queries;
  for (const LoggedError& e : t.ErrorEntries()) {
    queries.insert(e.statement);
    EXPECT_THAT(e.message, HasSubstr("ORA-01400")) << e.statement;
  }
  EXPECT_EQ(queries, (std::multiset<std::string>{"select T.*,T.RowID from tA T\r\n",
                                                 "select T.*,T.RowID from tC T\r\n",
                                                 "select T.*,T.RowID from tC T\r\n"}));
  EXPECT_EQ(t.ctx.FLog.Failures(), 3);
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCopyRowsDone.Checked());
  EXPECT_EQ(t.LogLines().back(), kSeparatorLine);
}

// A table above its fair share with a composite primary key goes out in key ranges to several
// sessions: every row arrives once, its count check and account come once, after all parts.
TEST_F(CopyOverSessionsTest, ALargeTableCopiedInPartsHoldsEveryRowOnce) {
  FakeTable big{{{"anA", FieldType::Integer}, {"anB", FieldType::Integer}, {"anId", FieldType::Integer}}, {}};
  int id = 0;
  for (int b = 1; b <= 50; ++b) big.rows.push_back({1, b, ++id});
  for (int i = 0; i < 250; ++i) big.rows.push_back({2, 1, ++id});  // a range between equal bounds
  for (int b = 1; b <= 100; ++b) big.rows.push_back({3, b, ++id});
  t.sqlServer.CreateTable("tBig", big);
  backend.Setup("create table tBig (anA NUMBER(9), anB NUMBER(9), anId NUMBER(9))");
  MakeTable("tSmall", 20);
  t.WriteTablesSnapshot({"tSmall", "tBig"});
  t.WriteIndexesSnapshot({{"tBig", 1, "anA,anB", "PK_tBig", "T", "T"}});
  backend.Setup("insert into tBig values (9, 9, 9999)");  // old contents, deleted once

  CopyRowsStep(t.ctx);

  const auto accounts = Accounts();
  ASSERT_EQ(accounts.size(), 2u);
  const TableAccount& a = *accounts.at("tBig");
  EXPECT_EQ(a.rowsRead, 400);
  EXPECT_EQ(a.oracleRows, 400);
  EXPECT_EQ(a.Result(), TableAccount::Outcome::Complete) << a.tableError;
  EXPECT_EQ(OracleCount("tBig"), 400);
  EXPECT_EQ(DistinctIds("tBig"), 400);
  EXPECT_TRUE(t.ErrorEntries().empty());
}

// Tables in parts are verified as a whole: each part's digest and refused rows go into the
// table's check, and a value the server rewrote in one part is named by its key, as on one session.
TEST_F(CopyOverSessionsTest, TablesInPartsAreVerifiedAndAValueRewrittenInOnePartIsNamedByKey) {
  MakeTable("tBig", 400, {17});  // a row refused in the first part
  MakeTable("tWide", 400);
  MakeTable("tSmall", 20);
  t.WriteTablesSnapshot({"tSmall", "tBig", "tWide"});
  t.WriteIndexesSnapshot(
      {{"tBig", 1, "anId", "PK_tBig", "T", "T"}, {"tWide", 1, "anId", "PK_tWide", "T", "T"}});
  OciStandin_RewriteOnInsert("tBig", "acName", "ANID = 333", "'changed'");  // in the last part
  std::atomic<int> parts{0};
  t.sqlServer.OnStatement("from tBig where", [&parts](const std::string& sql) {
    if (sql.rfind("select * from tBig where", 0) == 0) ++parts;
  });

  CopyRowsStep(t.ctx);

  EXPECT_EQ(parts, 4);
  const auto accounts = Accounts();
  ASSERT_EQ(accounts.size(), 3u);
  const TableAccount& big = *accounts.at("tBig");
  EXPECT_EQ(big.rowsRefused, 1);
  EXPECT_EQ(big.oracleRows, 399);
  EXPECT_EQ(big.content, TableAccount::Content::Differs);
  EXPECT_EQ(big.rowsDiffering, 1);
  EXPECT_EQ(big.Result(), TableAccount::Outcome::ContentDiffers);
  EXPECT_FALSE(big.Whole());
  for (const char* table : {"tWide", "tSmall"}) {
    EXPECT_EQ(accounts.at(table)->content, TableAccount::Content::Verified) << table;
    EXPECT_EQ(accounts.at(table)->Result(), TableAccount::Outcome::Complete) << table;
  }
  std::vector<std::string> differences;
  for (const LoggedError& e : t.ErrorEntries())
    if (e.statement == "select ANID,ACNAME from tBig") differences.push_back(e.message);
  EXPECT_EQ(differences, (std::vector<std::string>{
                             "Table tBig, key (333): column ACNAME is 'changed' in Oracle, 'name 333' "
                             "in SQL Server",
                             "Table tBig: 1 row differs between Oracle and SQL Server"}));
  EXPECT_EQ(t.ErrorEntries().size(), 3u) << "the refused row, the difference, the count of differences";
  // FScriptOK is not asserted: it tells the last statement's outcome, and with several workers
  // another table's delete may come after the difference was logged.
}

// The same copy with a session cut in the middle of tC: tC is stopped with the server's error,
// and every other table ends as in the run without the fault.
TEST_F(CopyOverSessionsTest, AWorkerWhoseSessionIsCutStopsItsTableAndTheOthersComplete) {
  for (const char* table : {"tA", "tB", "tC", "tD", "tE"}) MakeTable(table, table[1] == 'C' ? 200 : 90);
  t.WriteTablesSnapshot({"tA", "tB", "tC", "tD", "tE"});
  OciStandin_CutSession("insert into tC", 3);

  CopyRowsStep(t.ctx);

  const auto accounts = Accounts();
  ASSERT_EQ(accounts.size(), 5u);
  const TableAccount& cut = *accounts.at("tC");
  EXPECT_EQ(cut.Result(), TableAccount::Outcome::Stopped);
  EXPECT_THAT(cut.tableError, HasSubstr("ORA-0311"));
  EXPECT_LT(OracleCount("tC"), 200);
  for (const char* table : {"tA", "tB", "tD", "tE"}) {
    EXPECT_EQ(accounts.at(table)->Result(), TableAccount::Outcome::Complete) << table;
    EXPECT_EQ(OracleCount(table), 90) << table;
  }
  bool logged = false;
  for (const std::string& line : t.LogLines()) logged = logged || line.find("ORA-03113") != std::string::npos;
  EXPECT_TRUE(logged);
}

// A stop signal while the sessions copy: every worker stops at its next row, each table under way
// is committed as far as it went and accounted as stopped, and the stop leaves the step.
TEST_F(CopyOverSessionsTest, AStopSignalStopsEveryWorkerWithWhatWasPostedCommittedAndAccounted) {
  for (const char* table : {"tA", "tB", "tC", "tD", "tE", "tF"}) MakeTable(table, 400);
  t.WriteTablesSnapshot({"tA", "tB", "tC", "tD", "tE", "tF"});
  t.sqlServer.OnStatement("select * from tC", [this](const std::string&) { t.ctx.stop.Request(SIGTERM); });

  EXPECT_THROW(CopyRowsStep(t.ctx), RunStopped);

  const auto accounts = Accounts();
  EXPECT_FALSE(accounts.empty());
  int stopped = 0;
  for (const auto& [table, a] : accounts) {
    EXPECT_EQ(OracleCount(table), a->RowsWritten()) << table << ": what was read is committed";
    if (a->Result() == TableAccount::Outcome::Stopped) {
      ++stopped;
      EXPECT_EQ(a->tableError, "Stopped by signal SIGTERM") << table;
    } else {
      EXPECT_EQ(a->rowsRead, 400) << table;
    }
  }
  EXPECT_GE(stopped, 1);
  EXPECT_LT(accounts.size() - static_cast<size_t>(stopped), 6u) << "the stop left tables uncopied";
}

}  // namespace
}  // namespace kestrel
