// The content verification of Copy Rows against the stand-in, made to change values as a real
// server does: a trigger that rewrites a column, a database character set without the characters,
// a row deleted behind the copy's back. The source is the test double.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "OciStandin.h"
#include "OciStandinBackend.h"
#include "shell/RunReport.h"
#include "support/BackendContext.h"
#include "support/TestContext.h"
#include "tables/ContentVerify.h"
#include "tables/CopyRows.h"
#include "tables/CopyRules.h"

namespace kestrel {
namespace {

constexpr const char* kQueryB = "select ANID,ACNAME,ACMEMO from tB";
const std::string kLongMemo(10 << 20, 'x');

class ContentOnOci : public testing::Test {
 protected:
  void SetUp() override {
    backend = std::make_unique<OciStandinBackend>();
    OpenOnBackend(t, *backend);
  }
  void TearDown() override { CloseOnBackend(t, *backend); }
  // The catalogue's primary keys: table and columns.
  void Keys(const std::vector<std::pair<std::string, std::string>>& keys) {
    FakeTable snapshot{{"TableName", "ZapSt", "FieldsName", "IndexName", "ixPrimary", "ixUnique"}, {}};
    for (const auto& [table, fields] : keys)
      snapshot.rows.push_back({table, 1, fields, "PK_" + table, "T", ""});
    t.WriteSnapshot("MigrateTableIndexes.vtd", snapshot);
  }
  // Table tB, keyed by anId: a text, a blank, a character beyond Latin-1, a NULL, a 10 MB memo.
  void SourceB() {
    t.sqlServer.CreateTable(
        "tB", {{{"anId", FieldType::Integer}, {"acName", FieldType::String, 40}, {"acMemo", FieldType::Memo}},
               {{1, "one", "m1"},
                {2, " ", "m2"},
                {3, "Euro \xE2\x82\xAC", "m3"},
                {4, Variant(), "m4"},
                {5, "five", kLongMemo}}});
    backend->Setup("create table tB (anId NUMBER(9), acName VARCHAR2(40), acMemo CLOB)");
  }
  const TableAccount& Account(size_t i = 0) { return t.ctx.account.Tables().at(i); }
  // The entries of the verification's query, messages only.
  std::vector<std::string> Differences(const std::string& query) {
    std::vector<std::string> out;
    for (const LoggedError& e : t.ErrorEntries())
      if (e.statement == query) out.push_back(e.message);
    return out;
  }

  std::unique_ptr<OciStandinBackend> backend;
  TestContext t;
};

// Values the copy changes on purpose or that Oracle holds in its own way are the same: trailing
// blanks, one blank, '' as NULL, a decimal rounded to the column's scale, a clamped integer, a
// fraction of a second in a DATE, a CHAR's padding; the generated numbers of tRX_SysNo too.
TEST_F(ContentOnOci, ACopyThatOracleHoldsFaithfullyIsVerified) {
  t.sqlServer.CreateTable(
      "tA",
      {{{"anId", FieldType::Integer},
        {"acName", FieldType::String, 40},
        {"acCode", FieldType::String, 4},
        {"anQty", FieldType::Decimal},
        {"anCount", FieldType::Integer},
        {"adWhen", FieldType::DateTime},
        {"acMemo", FieldType::Memo},
        {"abData", FieldType::Blob}},
       {{1, "plain  ", "A1", Decimal{"1.235"}, int64_t{1000000001}, DateTime{2024, 5, 6, 7, 8, 9, 990000000},
         "memo  ", Bytes{std::string("\0\1\2", 3)}},
        {2, " ", " ", Decimal{"-0.004"}, int64_t{-1000000001}, DateTime{1900, 1, 1}, "", Bytes{""}},
        {3, "", "", Decimal{"12"}, 999999999, Variant(), Variant(), Variant()},
        {4, Variant(), Variant(), Variant(), Variant(), Variant(), std::string(5000, 'z'), Variant()}}});
  backend->Setup(
      "create table tA (anId NUMBER(9), acName VARCHAR2(40), acCode CHAR(4), anQty NUMBER(10,2), "
      "anCount NUMBER(9), adWhen DATE, acMemo CLOB, abData BLOB)");
  backend->Setup("create table tRX_SysNo (anNo NUMBER(9), acNote VARCHAR2(10))");
  t.WriteTablesSnapshot({"tA", "tRX_SysNo"});
  Keys({{"tA", "anId"}});
  CopyRowsStep(t.ctx);

  EXPECT_TRUE(t.ErrorEntries().empty()) << t.ErrorEntries().front().message;
  ASSERT_EQ(t.ctx.account.Tables().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Account(i).content, TableAccount::Content::Verified) << Account(i).name;
    EXPECT_EQ(ContentText(Account(i)), "verified");
    EXPECT_EQ(Account(i).Result(), TableAccount::Outcome::Complete);
  }
  EXPECT_EQ(t.ctx.account.Totals().contentVerified, 2);
  EXPECT_NE(RunSummaryText(RunFacts{}, t.ctx.account, "", "").find(", 2 tables verified\n"), std::string::npos);
}

struct Alteration {
  const char* name;
  std::function<void()> before;  // makes the stand-in change what it stores
  std::string difference;        // the entry naming the row
};

class ContentAltered : public ContentOnOci, public testing::WithParamInterface<Alteration> {};

// The value the stand-in stored instead of the source's is named by key and column with both
// values; then the count of differing rows; the run has failed.
TEST_P(ContentAltered, IsNamedByKeyAndColumn) {
  SourceB();
  t.WriteTablesSnapshot({"tB"});
  Keys({{"tB", "anId"}});
  GetParam().before();
  CopyRowsStep(t.ctx);

  EXPECT_EQ(Differences(kQueryB),
            (std::vector<std::string>{GetParam().difference,
                                      "Table tB: 1 row differs between Oracle and SQL Server"}));
  EXPECT_EQ(Account().content, TableAccount::Content::Differs);
  EXPECT_EQ(Account().rowsDiffering, 1);
  EXPECT_EQ(ContentText(Account()), "differs (1 rows)");
  EXPECT_FALSE(t.ctx.FScriptOK);
  EXPECT_GT(t.ctx.FLog.Failures(), 0);  // exit status 1
  EXPECT_NE(RunReportCsv(t.ctx.account).find(",differs (1 rows),"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Stand_in, ContentAltered,
    testing::Values(
        Alteration{"RewrittenByATrigger",
                   [] { OciStandin_RewriteOnInsert("tB", "acName", "ANID = 1", "'uno'"); },
                   "Table tB, key (1): column ACNAME is 'uno' in Oracle, 'one' in SQL Server"},
        Alteration{"OneBlankMadeNull", [] { OciStandin_RewriteOnInsert("tB", "acName", "ANID = 2", "NULL"); },
                   "Table tB, key (2): column ACNAME is NULL in Oracle, ' ' in SQL Server"},
        Alteration{"NullMadeOneBlank", [] { OciStandin_RewriteOnInsert("tB", "acName", "ANID = 4", "' '"); },
                   "Table tB, key (4): column ACNAME is ' ' in Oracle, NULL in SQL Server"},
        Alteration{
            "CharacterLostToALatin1Database", [] { OciStandin_StoreLatin1(1); },
            "Table tB, key (3): column ACNAME is 'Euro ?' in Oracle, 'Euro \xE2\x82\xAC' in SQL Server"},
        Alteration{"LastByteOfA10MbMemo",
                   [] {
                     OciStandin_RewriteOnInsert("tB", "acMemo", "ANID = 5",
                                                "substr(ACMEMO, 1, length(ACMEMO) - 1) || 'y'");
                   },
                   "Table tB, key (5): column ACMEMO is '" + std::string(100, 'x') + "'... in Oracle, '" +
                       std::string(100, 'x') + "'... in SQL Server"}),
    [](const auto& info) { return std::string(info.param.name); });

// The search for differing rows reads the values the copy bound (a varchar's trailing blanks
// trimmed), as the digest did: a CLOB filled from a varchar is the same, one real difference is
// one row.
TEST_F(ContentOnOci, TheSearchComparesTheValuesTheCopyBound) {
  t.sqlServer.CreateTable("tC", {{{"anId", FieldType::Integer}, {"acText", FieldType::String, 40}},
                                 {{1, "memo  "}, {2, "two  "}, {3, "three"}}});
  backend->Setup("create table tC (anId NUMBER(9), acText CLOB)");
  t.WriteTablesSnapshot({"tC"});
  Keys({{"tC", "anId"}});
  OciStandin_RewriteOnInsert("tC", "acText", "ANID = 3", "'drei'");
  CopyRowsStep(t.ctx);

  EXPECT_EQ(Differences("select ANID,ACTEXT from tC"),
            (std::vector<std::string>{"Table tC, key (3): column ACTEXT is 'drei' in Oracle, 'three' in SQL Server",
                                      "Table tC: 1 row differs between Oracle and SQL Server"}));
  EXPECT_EQ(ContentText(Account()), "differs (1 rows)");
}

// Digests that differ where the search for rows finds none (the source changed after its copy to
// what Oracle holds) are never verified: the table differs, rows not located, and the run fails.
TEST_F(ContentOnOci, DigestsThatDifferWithNoRowFoundAreNotVerified) {
  t.sqlServer.CreateTable("tC", {{{"anId", FieldType::Integer}, {"acText", FieldType::String, 40}},
                                 {{1, "one"}, {2, "two"}, {3, "three"}}});
  backend->Setup("create table tC (anId NUMBER(9), acText VARCHAR2(40))");
  t.WriteTablesSnapshot({"tC"});
  Keys({{"tC", "anId"}});
  OciStandin_RewriteOnInsert("tC", "acText", "ANID = 3", "'drei'");
  int reads = 0;
  t.sqlServer.Answer("from tC", [this, &reads](const std::string& sql) {
    FakeTable rows = t.sqlServer.Select(sql);
    if (sql.find("count(") == std::string::npos && ++reads > 1)
      for (auto& row : rows.rows)
        if (row[0].AsString() == "3") row[1] = std::string("drei");
    return rows;
  });
  CopyRowsStep(t.ctx);

  EXPECT_GE(reads, 2) << "the search read the source again";
  EXPECT_EQ(Differences("select ANID,ACTEXT from tC"),
            (std::vector<std::string>{
                "Table tC: its content differs between Oracle and SQL Server, rows not located"}));
  EXPECT_EQ(Account().content, TableAccount::Content::Differs);
  EXPECT_EQ(Account().rowsDiffering, 0);
  EXPECT_EQ(ContentText(Account()), "differs (rows not located)");
  EXPECT_FALSE(t.ctx.FScriptOK);
  EXPECT_GT(t.ctx.FLog.Failures(), 0);  // exit status 1
  EXPECT_NE(RunReportCsv(t.ctx.account).find(",differs (rows not located),"), std::string::npos);
}

// A row gone behind the copy's back: the count check and the content check both say so.
TEST_F(ContentOnOci, ARowDeletedBehindTheCopyIsMissingFromCountAndContent) {
  SourceB();
  t.WriteTablesSnapshot({"tB"});
  Keys({{"tB", "anId"}});
  OciStandin_Sql(
      "create trigger GONE after insert on TB when NEW.ANID = 4 begin delete from TB where rowid = "
      "NEW.rowid; end");
  CopyRowsStep(t.ctx);

  EXPECT_TRUE(Account().Mismatch());
  EXPECT_EQ(Differences(kQueryB),
            (std::vector<std::string>{"Table tB, key (4): no row in Oracle, a row in SQL Server",
                                      "Table tB: 1 row differs between Oracle and SQL Server"}));
  EXPECT_EQ(Account().content, TableAccount::Content::Differs);
  EXPECT_EQ(Account().Result(), TableAccount::Outcome::Mismatch);
}

// Rows Oracle refused are logged as refused and left out: the rest is verified.
TEST_F(ContentOnOci, RefusedRowsAreLeftOutOfTheComparison) {
  SourceB();
  backend->Setup("drop table tB");
  backend->Setup("create table tB (anId NUMBER(9), acName VARCHAR2(40) not null, acMemo CLOB)");
  t.WriteTablesSnapshot({"tB"});
  Keys({{"tB", "anId"}});
  CopyRowsStep(t.ctx);

  EXPECT_EQ(Account().rowsRefused, 1);  // row 4, NULL in a NOT NULL column
  EXPECT_TRUE(Differences(kQueryB).empty());
  EXPECT_EQ(Account().content, TableAccount::Content::Verified);
  EXPECT_EQ(Account().Result(), TableAccount::Outcome::Refused);
}

// Without a primary key only the number of differing rows is told; with many differences the
// first ten are named and all are counted.
TEST_F(ContentOnOci, WithoutAKeyTheCountAloneAndBeyondTenTheCount) {
  SourceB();
  OciStandin_RewriteOnInsert("tB", "acName", "ANID IN (1, 3)", "'changed'");
  t.WriteTablesSnapshot({"tB"});
  CopyRowsStep(t.ctx);
  EXPECT_EQ(Differences(kQueryB),
            (std::vector<std::string>{"Table tB: 2 rows differ between Oracle and SQL Server"}));
  EXPECT_EQ(Account().rowsDiffering, 2);

  FakeTable many{{{"anId", FieldType::Integer}, {"acName", FieldType::String, 40}}, {}};
  for (int i = 1; i <= 15; ++i) many.rows.push_back({i, "name " + std::to_string(i)});
  t.sqlServer.CreateTable("tC", many);
  backend->Setup("create table tC (anId NUMBER(9), acName VARCHAR2(40))");
  OciStandin_RewriteOnInsert("tC", "acName", "1 = 1", "'same for all'");
  t.WriteTablesSnapshot({"tC"});
  Keys({{"tC", "anId"}});
  CopyRowsStep(t.ctx);
  const std::vector<std::string> found = Differences("select ANID,ACNAME from tC");
  ASSERT_EQ(found.size(), 11u);
  EXPECT_EQ(found.front().substr(0, 26), "Table tC, key (1): column ");
  EXPECT_EQ(found.back(), "Table tC: 15 rows differ between Oracle and SQL Server");
  EXPECT_EQ(Account(1).rowsDiffering, 15);
}

// Off by the setting, or for a table whose copy stopped, the content is not verified and the
// Oracle table is not read for it.
TEST_F(ContentOnOci, NotVerifiedWhenOffOrWhenTheTableStopped) {
  SourceB();
  OciStandin_RewriteOnInsert("tB", "acName", "ANID = 1", "'uno'");
  t.WriteTablesSnapshot({"tB"});
  Keys({{"tB", "anId"}});
  t.ctx.config.verifyContent = false;
  CopyRowsStep(t.ctx);
  EXPECT_TRUE(t.ErrorEntries().empty());
  EXPECT_EQ(ContentText(Account()), "not verified");
  EXPECT_NE(RunSummaryText(RunFacts{}, t.ctx.account, "", "").find(", 0 tables verified\n"), std::string::npos);

  t.ctx.config.verifyContent = true;
  t.sqlServer.FailFetchAfter("select * from tB", 2, "connection lost");
  CopyRowsStep(t.ctx);
  EXPECT_NE(Account().tableError.find("connection lost"), std::string::npos);
  EXPECT_TRUE(Differences(kQueryB).empty());
  EXPECT_EQ(ContentText(Account()), "not verified");
  EXPECT_EQ(Account().Result(), TableAccount::Outcome::Stopped);
}

// Differences looked for with fewer rows held than the table has (bucket by bucket of the keys,
// in several reads of both sides) are the ones found with the whole table in memory.
TEST_F(ContentOnOci, DifferencesFoundWithLittleMemoryAreThoseFoundWithEnough) {
  FakeTable rows{{{"anId", FieldType::Integer}, {"anPart", FieldType::Integer}, {"acName", FieldType::String, 40}},
                 {}};
  for (int i = 1; i <= 60; ++i) rows.rows.push_back({i % 7, i, "name " + std::to_string(i)});
  t.sqlServer.CreateTable("tD", rows);
  backend->Setup("create table tD (anId NUMBER(9), anPart NUMBER(9), acName VARCHAR2(40))");
  OciStandin_RewriteOnInsert("tD", "acName", "ANPART IN (3, 17, 29, 44)", "'changed'");
  t.WriteTablesSnapshot({"tD"});
  Keys({{"tD", "anId,anPart"}});
  CopyRowsStep(t.ctx);
  backend->Setup("delete from tD where ANPART = 51");
  backend->Setup("insert into tD values (0, 61, 'extra')");
  const std::string query = "select ANID,ANPART,ACNAME from tD";
  const size_t copied = Differences(query).size();
  ASSERT_EQ(copied, 5u);  // the four rewritten rows and their count

  auto verify = [this](int64_t rowsHeld) {
    t.ctx.msqQuery.SetSQL(CopySourceQuery("tD"));
    t.ctx.orasqQuery.SetSQL(CopyTargetQuery("tD"));
    t.ctx.msqQuery.Open();
    t.ctx.orasqQuery.Open();
    ContentCheck check("tD", t.ctx.msqQuery, t.ctx.orasqQuery);
    for (; !t.ctx.msqQuery.Eof(); t.ctx.msqQuery.Next()) check.AddSourceRow(t.ctx.msqQuery);
    t.ctx.msqQuery.Close();
    t.ctx.orasqQuery.Close();
    if (rowsHeld > 0) check.SetRowsHeldAtOnce(rowsHeld);
    TableAccount account;
    check.Verify(t.ctx, account);
    return account;
  };
  const TableAccount enough = verify(0);
  std::vector<std::string> withEnough = Differences(query);
  withEnough.erase(withEnough.begin(), withEnough.begin() + static_cast<std::ptrdiff_t>(copied));
  const TableAccount little = verify(8);
  std::vector<std::string> withLittle = Differences(query);
  withLittle.erase(withLittle.begin(), withLittle.begin() + static_cast<std::ptrdiff_t>(copied + withEnough.size()));

  EXPECT_EQ(enough.rowsDiffering, 6);  // four rewritten, one deleted, one added
  EXPECT_EQ(little.rowsDiffering, enough.rowsDiffering);
  EXPECT_EQ(little.content, TableAccount::Content::Differs);
  std::sort(withEnough.begin(), withEnough.end());
  std::sort(withLittle.begin(), withLittle.end());
  EXPECT_EQ(withLittle, withEnough);
  EXPECT_TRUE(std::find(withEnough.begin(), withEnough.end(),
                        "Table tD, key (2, 51): no row in Oracle, a row in SQL Server") != withEnough.end());
  EXPECT_TRUE(std::find(withEnough.begin(), withEnough.end(),
                        "Table tD, key (0, 61): a row in Oracle, no row in SQL Server") != withEnough.end());
}

}  // namespace
}  // namespace kestrel
