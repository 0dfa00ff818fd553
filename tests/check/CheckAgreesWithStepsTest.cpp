// The check's predictions held against what happens. The rows: one small source with a row of each
// kind of finding at its edge (a fraction of a second, a blank lost from a key, a padded child key,
// letters that differ in case only in Cyrillic, a NULL key filled up, numbers beyond NUMBER's
// range, a type Oracle has not), checked, then migrated for real by Create Tables, Copy Rows,
// Create Indexes and Create RIs into the stand-in client library. Every row the check predicts
// refused is refused, and no other; the keys and foreign keys it predicts failing fail, and no
// other. The accounts: the Create page on the sample site.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "OciStandin.h"
#include "accounts/CreateStep.h"
#include "check/CheckAccounts.h"
#include "check/CheckReport.h"
#include "check/CheckScan.h"
#include "connect/ConnectStep.h"
#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "sample/SampleSite.h"
#include "support/SampleSiteFixture.h"
#include "support/TestContext.h"
#include "tables/CopyRows.h"
#include "tables/CreateIndexes.h"
#include "tables/CreateRIs.h"
#include "tables/CreateTables.h"
#include "tables/MigratePreamble.h"

namespace kestrel {
namespace {

using Ids = std::set<std::string>;

class CheckAgreesWithSteps : public testing::Test {
 protected:
  CheckAgreesWithSteps() {
    OciStandin_Reset();
    OciStandin_AddAccount("system", "manager");
    oracle_ = MakeOciDriver(KESTREL_OCI_STANDIN_PATH);
    t.ctx.SetDrivers({oracle_.get(), &t.sqlServer, &t.catalogue});
    t.ctx.form.eORADatabaseName.SetText("SALES");
    WriteCatalogue();
    WriteSource();
    t.WriteFile("MigrateSupportObjects0Emu.sql", "");
    t.OpenSqlServer();
    t.ctx.orasORA.Server = "dbhost:1521:ORCL";
    t.OpenOracle("system", "manager");
    orasORAAfterConnect(t.ctx);  // the session as the Connect step leaves it
  }
  ~CheckAgreesWithSteps() override {
    t.ctx.orasORA.Close();
    t.ctx.SetDrivers({});
  }

  void WriteCatalogue() {
    t.WriteTablesSnapshot({"tA", "tK", "tP", "tC", "tBad", "tN", "tL", "tF"});
    t.WriteSnapshot("MigrateTableStructures.vtd", {{"TableName",
                                                    {"ZapSt", FieldType::SmallInt},
                                                    "FieldName",
                                                    "ORADataType",
                                                    "ORASize",
                                                    "ORADec",
                                                    "ORADefaultValue",
                                                    "Required"},
                                                   {{"tA", 1, "anId", "number", "9", "0", "", ""},
                                                    {"tA", 2, "acCode", "varchar2", "10", "", "", ""},
                                                    {"tA", 3, "acName", "varchar2", "5", "", "", ""},
                                                    {"tA", 4, "anQty", "number", "5", "2", "", ""},
                                                    {"tA", 5, "adDate", "date", "", "", "", ""},
                                                    {"tA", 6, "adStamp", "timestamp", "", "", "", ""},
                                                    {"tA", 7, "anCount", "number", "10", "0", "", ""},
                                                    {"tA", 8, "acNote", "varchar2", "10", "", "", ""},
                                                    {"tA", 9, "acUnset", "varchar2", "5", "", "", ""},
                                                    {"tBad", 1, "acX", "nvarchar2", "10", "", "", ""},
                                                    {"tC", 1, "anId", "number", "9", "0", "", ""},
                                                    {"tC", 2, "acParent", "varchar2", "10", "", "", ""},
                                                    {"tK", 1, "acKey", "varchar2", "10", "", "", ""},
                                                    {"tN", 1, "acName", "varchar2", "10", "", "", ""},
                                                    {"tL", 1, "acParent", "varchar2", "10", "", "", ""},
                                                    {"tL", 2, "anLine", "number", "5", "0", "", ""},
                                                    {"tF", 1, "anId", "number", "9", "0", "", ""},
                                                    {"tF", 2, "anSmall", "number", "19", "2", "", ""},
                                                    {"tF", 3, "anBig", "float", "", "", "", ""},
                                                    {"tP", 1, "acCode", "varchar2", "10", "", "", ""}}});
    t.WriteSnapshot(
        "MigrateTableIndexes.vtd",
        {{"TableName", {"ZapSt", FieldType::SmallInt}, "FieldsName", "IndexName", "ixPrimary", "ixUnique"},
         {{"tA", 1, "anId", "pkA", "T", "T"},
          {"tA", 2, "acCode", "ixA", "", "T"},
          {"tA", 3, "acName,anQty", "ixAName", "", ""},
          {"tC", 1, "anId", "pkC", "T", "T"},
          {"tK", 1, "acKey", "pkK", "T", "T"},
          {"tN", 1, "acName", "ixN", "", "T"},
          {"tL", 1, "acParent,anLine", "pkL", "T", "T"},
          {"tF", 1, "anId", "pkF", "T", "T"},
          {"tP", 1, "acCode", "pkP", "T", "T"}}});
    t.WriteSnapshot("MigrateTableRIs.vtd", {{"TableName",
                                             "FieldName",
                                             {"RefID", FieldType::Integer},
                                             {"RefNo", FieldType::Integer},
                                             "RefTable",
                                             "RefField",
                                             "RefCascadeUpdate",
                                             "RefCascadeDelete"},
                                            {{"tC", "acParent", 1, 1, "tP", "acCode", "", "T"},
                                             {"tL", "acParent", 1, 1, "tP", "acCode", "", ""}}});
  }

  void WriteSource() {
    const DateTime day{2024, 1, 1};
    const auto a = [&](int id, const char* code, const char* name, const char* qty, DateTime date,
                       DateTime stamp, int64_t count, const char* note) {
      return Row{id, code, name, Decimal{qty}, date, stamp, count, note, "extra"};
    };
    t.sqlServer.CreateTable(
        "tA", {{{"anId", FieldType::Integer},
                {"acCode", FieldType::String, 10},
                {"acName", FieldType::String, 20},
                {"anQty", FieldType::Decimal},
                {"adDate", FieldType::DateTime},
                {"adStamp", FieldType::DateTime},
                {"anCount", FieldType::Integer},
                {"acNote", FieldType::String, 10},
                {"acExtra", FieldType::String, 10}},
               {a(1, "a1", "ok", "1.5", day, day, 5, "x"),
                a(2, "a2", "toolong", "1", day, day, 5, "x"),                     // too long
                a(3, "a3", "ok", "1234.5", day, day, 5, "x"),                     // too many digits
                a(4, "a4", "ok", "1.555", day, day, 5, "x"),                      // rounded
                a(5, "a5", "ok", "1", DateTime{1582, 10, 10}, day, 5, "x"),       // invalid date
                a(6, "a6", "ok", "1", DateTime{2024, 1, 1, 10, 0, 0, 500000000},  // fractions cut
                  DateTime{2024, 1, 1, 0, 0, 0, 123456789}, 5, "x"),              // rounded
                a(7, "a7", "ok", "1", day, day, 1234567890, "x"),                 // clamped
                a(8, "a8", "ok", "1", day, day, 5, "   "),                        // blank kept
                a(9, "A1", "ok", "1", day, day, 5, "x")}});                       // equal to a1 ignoring case
    // "K1 " loses its trailing blank on the way and meets "K1".
    t.sqlServer.CreateTable("tK", {{{"acKey", FieldType::String, 10}}, {{"K1 "}, {"K1"}, {"K2"}}});
    t.sqlServer.CreateTable("tP", {{{"acCode", FieldType::String, 10}}, {{"P1"}, {"P2"}}});
    // A fixed-length child keeps its padding, which its parent has not.
    t.sqlServer.CreateTable("tC", {{{"anId", FieldType::Integer}, {"acParent", FieldType::FixedChar, 4}},
                                   {{1, "P1  "}, {2, Variant()}, {3, "P2  "}}});
    // Cyrillic letters that differ in case only meet under BINARY_CI as Latin ones do.
    t.sqlServer.CreateTable("tN", {{{"acName", FieldType::String, 10}},
                                   {{"\xD0\x96\xD1\x83\xD0\xBA"}, {"\xD0\xB6\xD1\x83\xD0\xBA"}}});
    // A NULL under the child's own primary key is filled up to ' ' before its foreign key is made,
    // and ' ' has no parent.
    t.sqlServer.CreateTable("tL", {{{"acParent", FieldType::String, 10}, {"anLine", FieldType::Integer}},
                                   {{"P1", 1}, {Variant(), 2}}});
    // NUMBER's range: below it is zero, beyond its top is ORA-01426.
    t.sqlServer.CreateTable(
        "tF", {{{"anId", FieldType::Integer}, {"anSmall", FieldType::Float}, {"anBig", FieldType::Float}},
               {{1, 1e-200, 1.0}, {2, 1.0, 1e200}, {3, 1.0, -1e130}, {4, 1.0, 1e-200}}});
    t.sqlServer.CreateTable("tBad", {{{"acX", FieldType::String, 10}}, {{"x"}, {"y"}}});
  }

  // The first column of every row of `table` in Oracle; none when the table is missing.
  Ids InOracle(const std::string& table, const std::string& column) {
    Ids ids;
    try {
      auto rs = t.ctx.orasORA.Conn().Prepare("select " + column + " from " + table)->Query();
      Row row;
      while (rs->Next(row)) ids.insert(row.at(0).AsString());
    } catch (const DatabaseError&) {
    }
    return ids;
  }

  TestContext t;
  std::unique_ptr<Driver> oracle_;
};

// "NAME (COLUMNS)" of a key finding, or the constraint or index of a failed statement: the name
// and the error's code.
std::string KeyOf(const std::string& name, const std::string& error) {
  return name + " " + error.substr(0, 9);
}

TEST_F(CheckAgreesWithSteps, EveryPredictedRefusalAndFailureHappensAndNoOther) {
  CheckOptions options;
  options.schema = "SALES";
  const CheckResult check = ScanSource(t.ctx, options);

  std::map<std::string, const TableResult*> byName;
  for (const TableResult& r : check.tables) byName[r.name] = &r;
  ASSERT_EQ(byName.size(), 8u);

  // What the check says should stay out, and which keys fail.
  std::map<std::string, Ids> refused;
  std::set<std::string> predictedKeys;
  for (const TableResult& r : check.tables) {
    for (const Finding& f : r.findings) {
      if (RefusesRows(f.kind) && f.kind != FindingKind::TableRefused)
        refused[r.name].insert(f.examples.begin(), f.examples.end());
      if (f.kind == FindingKind::DuplicateKey || f.kind == FindingKind::OrphanRows)
        predictedKeys.insert(KeyOf(f.column.substr(0, f.column.find(' ')), f.error));
    }
  }
  EXPECT_EQ(refused["tA"], (Ids{"2", "3", "5"}));
  EXPECT_EQ(byName["tA"]->rowsRefused, 3);
  EXPECT_EQ(byName["tBad"]->rowsRefused, 2);
  EXPECT_EQ(refused["tF"], (Ids{"2", "3"}));
  EXPECT_EQ(predictedKeys, (std::set<std::string>{"IXA ORA-01452", "IXN ORA-01452", "PKK ORA-02437",
                                                  "RTC_1 ORA-02298", "RTL_1 ORA-02298"}));

  // The run of the real steps on the stand-in.
  MigratePreamble(t.ctx);
  CreateTablesStep(t.ctx);
  CopyRowsStep(t.ctx);
  CreateIndexesStep(t.ctx);
  CreateRIsStep(t.ctx);

  const std::map<std::string, std::pair<Ids, std::string>> source = {
      {"tA", {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "anId"}},
      {"tK", {{"K1", "K2"}, "acKey"}},
      {"tP", {{"P1", "P2"}, "acCode"}},
      {"tC", {{"1", "2", "3"}, "anId"}},
      {"tBad", {{"x", "y"}, "acX"}},
      {"tN", {{"\xD0\x96\xD1\x83\xD0\xBA", "\xD0\xB6\xD1\x83\xD0\xBA"}, "acName"}},
      {"tL", {{"1", "2"}, "anLine"}},
      {"tF", {{"1", "2", "3", "4"}, "anId"}}};
  for (const auto& [table, rows] : source) {
    Ids expected;
    if (byName[table]->rowsRefused < byName[table]->rowsScanned)
      for (const std::string& id : rows.first)
        if (!refused[table].contains(id)) expected.insert(id);
    EXPECT_EQ(InOracle(table, rows.second), expected) << table;
  }

  // Below NUMBER's range is stored as zero, in NUMBER(19,2) and in FLOAT alike.
  EXPECT_EQ(InOracle("tF", "anSmall"), (Ids{"0", "1"}));
  EXPECT_EQ(InOracle("tF", "anBig"), (Ids{"0", "1"}));

  std::set<std::string> failedKeys;
  for (const LoggedError& e : t.ErrorEntries()) {
    std::string words = e.statement;
    for (const char* marker : {"ADD CONSTRAINT ", "INDEX "}) {
      const size_t at = words.find(marker);
      if (at == std::string::npos) continue;
      const size_t begin = at + std::strlen(marker);
      failedKeys.insert(KeyOf(words.substr(begin, words.find(' ', begin) - begin), e.message));
      break;
    }
  }
  EXPECT_EQ(failedKeys, predictedKeys);
}

// The Create page on the sample's users (its planted "2nd.shift" among them) and its Oracle, the
// stand-in started as a server: a name Oracle would not take is refused by the check as by Create;
// an account that is there, a tablespace that is not and a privilege the Oracle account lacks are
// named, with what Create would do, in the HTML and the CSV.
TEST(CheckAgreesWithStepsOnTheSample, TheCreatePageIsForeseen) {
  TempDir dir;
  const sample::SampleSite site =
      sample::PrepareSampleSite({dir.Path() + "site", 100}, KESTREL_OCI_STANDIN_PATH);
  OciStandin_Reset();
  test::UseSampleOracle(site);
  for (const char* sql : {"INSERT INTO STANDIN_ACCOUNTS VALUES ('CARLA', 'secret', '2024-06-05 07:08:09')",
                          "DELETE FROM SESSION_PRIVS WHERE PRIVILEGE = 'ANALYZE ANY'"})
    ASSERT_EQ(std::string(OciStandin_Sql(sql)), "") << sql;
  TestContext t;
  auto source = MakeOdbcDriver("Driver=SQLite3;Database=" + site.folder + sample::kSampleSourceFile);
  auto oracle = MakeOciDriver(KESTREL_OCI_STANDIN_PATH);
  t.ctx.SetDrivers({oracle.get(), source.get(), source.get()});
  t.OpenSqlServer();
  t.ctx.orasORA.Server = "standin:1521:SAMPLE";
  t.OpenOracle("sys", sample::kSampleSysPassword);
  orasORAAfterConnect(t.ctx);
  Form& f = t.ctx.form;
  f.eORADatabaseName.SetText("TESSARON");
  f.eORAUserUsername.SetText("bad name");
  f.eORATablespace.SetText("NoSuch");

  CheckResult check;
  check.accounts = ForeseeCreate(t.ctx, check.accountsNote);
  EXPECT_EQ(check.accountsNote, "");
  std::set<std::string> found, refused;
  for (const AccountFinding& a : check.accounts) {
    found.insert(a.account + ": " + a.finding + (a.detail.empty() ? "" : " " + a.detail));
    if (a.finding == "refused name") refused.insert(a.account);
  }
  EXPECT_EQ(found, (std::set<std::string>{"bad name: refused name", "2nd.shift: refused name",
                                          "carla: account exists", "TESSARON: no tablespace NOSUCH",
                                          "sys: privilege missing ANALYZE ANY"}));
  EXPECT_FALSE(check.Clean());
  const std::string csv = CheckReportCsv(check);
  EXPECT_THAT(csv,
              testing::HasSubstr("account TESSARON,NOSUCH,no tablespace,,ORA-00959: tablespace 'NOSUCH' does "
                                 "not exist,\"CREATE USER fails"));
  EXPECT_THAT(CheckReportHtml(check), testing::HasSubstr("Create keeps the account as it is"));

  // Create itself refuses the same names, and no other.
  f.eORAUserPassword.SetText("Secret1");
  CreateStep(t.ctx);
  std::set<std::string> createRefused;
  for (const LoggedError& e : t.ErrorEntries())
    if (e.statement.starts_with("CREATE USER "))
      createRefused.insert(e.statement.substr(12, e.statement.find(" IDENTIFIED") - 12));
  EXPECT_EQ(createRefused, refused);
  t.ctx.orasORA.Close();
  t.ctx.mscSQL.Close();
  t.ctx.SetDrivers({});
  OciStandin_Reset();
  unsetenv("KESTREL_STANDIN_DATABASE");
  unsetenv("KESTREL_STANDIN_SERVER");
}

}  // namespace
}  // namespace kestrel
