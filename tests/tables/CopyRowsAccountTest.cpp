// Copy Rows' account of every table and its check against Oracle's count, on the test double.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/TextUtil.h"
#include "shell/RunReport.h"
#include "support/TestContext.h"
#include "tables/CopyRows.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;

// The CSV's lines split into fields (quoted fields unquoted), with the two timing fields (seconds,
// rows per second) blanked: they are measured, not fixed.
std::vector<std::vector<std::string>> CsvWithoutTimes(const std::string& csv) {
  std::vector<std::vector<std::string>> lines;
  for (const std::string& line : SplitLines(csv)) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    fields.at(8) = fields.at(9) = "";
    lines.push_back(fields);
  }
  return lines;
}

class CopyRowsAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.OpenOracle();
    t.OpenSqlServer();
  }
  void Tables(const std::vector<std::string>& names) { t.WriteTablesSnapshot(names); }
  const TableAccount& Account(size_t i) const { return t.ctx.account.Tables().at(i); }
  const TableAccount& Account(const std::string& name) const {
    for (const TableAccount& a : t.ctx.account.Tables())
      if (a.name == name) return a;
    throw std::runtime_error("no account of " + name);
  }
  TestContext t;
};

TEST_F(CopyRowsAccountTest, CleanRefusedAndBrokenOffTablesEachGetTheirAccount) {
  // Clean, with a source column Oracle lacks and an Oracle column the source lacks.
  t.sqlServer.CreateTable(
      "tClean", {{{"anNo", FieldType::Integer}, {"acGone", FieldType::String, 5}}, {{1, "x"}, {2, "y"}}});
  t.oracle.Sql("create table tClean (anNo integer, acExtra varchar(5))");
  // One row refused by Oracle.
  t.sqlServer.CreateTable("tRefused", {{{"acName", FieldType::String, 10}}, {{"one"}, {"bad"}, {"three"}}});
  t.oracle.Sql("create table tRefused (acName varchar(10))");
  t.oracle.FailWhenParam(Variant("bad"), "ORA-12899: value too large for column", 12899);
  // The source breaks off after two of its four rows.
  t.sqlServer.CreateTable("tBroken", {{{"anNo", FieldType::Integer}}, {{1}, {2}, {3}, {4}}});
  t.oracle.Sql("create table tBroken (anNo integer)");
  const std::string lost = "TCP Provider: An existing connection was forcibly closed by the remote host.";
  t.sqlServer.FailFetchAfter("select * from tBroken", 2, lost, 10054);
  Tables({"tClean", "tRefused", "tBroken"});
  CopyRowsStep(t.ctx);

  ASSERT_EQ(t.ctx.account.Tables().size(), 3u);
  const TableAccount& clean = Account("tClean");
  EXPECT_EQ(clean.rowsRead, 2);
  EXPECT_EQ(clean.rowsRefused, 0);
  EXPECT_EQ(clean.oracleRows, 2);
  EXPECT_THAT(clean.sourceOnlyColumns, ElementsAre("acGone"));
  EXPECT_THAT(clean.targetOnlyColumns, ElementsAre("acExtra"));
  EXPECT_EQ(clean.Result(), TableAccount::Outcome::Complete);

  const TableAccount& refused = Account("tRefused");
  EXPECT_EQ(refused.rowsRead, 3);
  EXPECT_EQ(refused.rowsRefused, 1);
  EXPECT_EQ(refused.RowsWritten(), 2);
  EXPECT_EQ(refused.oracleRows, 2);
  EXPECT_EQ(refused.firstRefusal, "ORA-12899: value too large for column");
  EXPECT_EQ(refused.Result(), TableAccount::Outcome::Refused);

  const TableAccount& broken = Account("tBroken");
  EXPECT_EQ(broken.rowsRead, 2);
  EXPECT_EQ(broken.oracleRows, 2);  // the rows before the break were committed
  EXPECT_EQ(broken.tableError, lost);
  EXPECT_EQ(broken.Result(), TableAccount::Outcome::Stopped);
  // The run log keeps the table handler's one line; the account names the table.
  EXPECT_THAT(t.LogLines(), ::testing::Contains(lost));
  EXPECT_EQ(t.ErrorEntries().size(), 1u);  // only the refused row: both counts agreed

  // In the order the step copied them: the snapshot's, by name.
  using Line = std::vector<std::string>;
  EXPECT_THAT(CsvWithoutTimes(RunReportCsv(t.ctx.account)),
              ElementsAre(Line{"Table", "Outcome", "Content", "Rows read", "Rows written", "Rows refused",
                               "Rows in Oracle", "Values clamped", "", "", "Generated", "First refused row",
                               "Table error", "Verification error", "Source columns without Oracle column",
                               "Oracle columns without source column"},
                          Line{"tBroken", "stopped", "not verified", "2", "2", "0", "2", "0", "", "", "no",
                               "", lost, "", "", ""},
                          Line{"tClean", "ok", "verified", "2", "2", "0", "2", "0", "", "", "no", "", "", "",
                               "acGone", "acExtra"},
                          Line{"tRefused", "refused rows", "verified", "3", "2", "1", "2", "0", "", "", "no",
                               "ORA-12899: value too large for column", "", "", "", ""}));
}

TEST_F(CopyRowsAccountTest, RowsOracleDropsSilentlyMakeAMismatchEntry) {
  t.sqlServer.CreateTable("tA", {{{"acName", FieldType::String, 10}}, {{"one"}, {"ghost"}, {"three"}}});
  t.oracle.Sql(
      "create table tA (acName varchar(10));"
      "create trigger tA_drop before insert on tA when new.acName = 'ghost' begin select raise(ignore); end");
  Tables({"tA"});
  CopyRowsStep(t.ctx);

  // The content check finds the row gone as well; without a key it can only count it.
  EXPECT_THAT(t.ErrorEntries(),
              ElementsAre(LoggedError{"select count(*) from tA",
                                      "Table tA: 3 rows read, 0 refused, but 2 in Oracle (expected 3)"},
                          LoggedError{"select acName from tA",
                                      "Table tA: 1 row differs between Oracle and SQL Server"}));
  EXPECT_FALSE(t.ctx.FScriptOK);
  EXPECT_EQ(t.ctx.FLog.Failures(), 2);
  EXPECT_EQ(Account(0).content, TableAccount::Content::Differs);
  EXPECT_EQ(Account(0).Result(), TableAccount::Outcome::Mismatch);
  EXPECT_EQ(CsvWithoutTimes(RunReportCsv(t.ctx.account)).at(1).at(1), "mismatch");
  EXPECT_NE(RunSummaryText(RunFacts{}, t.ctx.account, "", "")
                .find("Mismatch: tA: 3 rows read, 0 refused, 2 in Oracle"),
            std::string::npos);
}

TEST_F(CopyRowsAccountTest, BlankOnlyValueKeepsOneBlankForTheRowCopyOnly) {
  t.sqlServer.CreateTable("tA", {{{"anNo", FieldType::Integer}, {"acCode", FieldType::String, 5}},
                                 {{1, "   "}, {2, "ab  "}, {3, " "}}});
  // Oracle stores '' as NULL: the check stands in for that on the test double.
  t.oracle.Sql("create table tA (anNo integer, acCode varchar(5) not null check (acCode <> ''))");
  Tables({"tA"});
  CopyRowsStep(t.ctx);

  EXPECT_EQ(t.oracle.Rows("select acCode from tA order by anNo"), (std::vector<Row>{{" "}, {"ab"}, {" "}}));
  EXPECT_TRUE(t.ErrorEntries().empty());
  // Other readers of the source query trim fully again.
  EXPECT_FALSE(t.ctx.msqQuery.TrimKeepsOneBlank);
  t.ctx.msqQuery.SetSQL("select acCode from tA where anNo = 1");
  t.ctx.msqQuery.Open();
  EXPECT_EQ(t.ctx.msqQuery.Fields(0).AsString(), "");
}

TEST_F(CopyRowsAccountTest, GeneratedSysNoCountsItsRowsAndTheRefusedOne) {
  t.oracle.Sql("create table tRX_SysNo (anNo integer)");
  t.oracle.FailWhenParam(Variant(int64_t{1000}), "ORA-01400: cannot insert NULL", 1400);
  Tables({"tRX_SysNo"});
  CopyRowsStep(t.ctx);

  const TableAccount& a = Account(0);
  EXPECT_TRUE(a.generated);
  // In arrays a refused number fails alone; the numbers after it are still generated.
  EXPECT_EQ(a.rowsRead, 32760);
  EXPECT_EQ(a.rowsRefused, 1);
  EXPECT_EQ(a.oracleRows, 32759);
  EXPECT_EQ(a.tableError, "");
  EXPECT_EQ(a.Result(), TableAccount::Outcome::Refused);
}

TEST_F(CopyRowsAccountTest, TableMissingInOracleIsNotVerified) {
  t.sqlServer.CreateTable("tA", {{"acA"}, {{"x"}}});
  Tables({"tA"});
  CopyRowsStep(t.ctx);

  EXPECT_FALSE(Account(0).oracleRows.has_value());
  EXPECT_EQ(Account(0).tableError, "ORA-00942: table or view does not exist");
  EXPECT_FALSE(t.oracle.Received("select count(*)"));
}

}  // namespace
}  // namespace kestrel
