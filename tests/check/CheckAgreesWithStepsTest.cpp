// The check's predictions held against what happens. The rows: the sample site at its fewest rows,
// with tables beside its own holding a row of each kind of finding at its edge (a fraction of a
// second, 23:59:59.997 in a DATE, a blank lost from a key, letters outside ASCII filling their
// column, letters that differ in case only in Cyrillic, a NULL key filled up, numbers at and beyond
// the ends of NUMBER's range, a type Oracle has not, a foreign key name of 31 characters), logged
// on as sys, and a padded child key on the fake
// source, checked, then migrated for real by Create Tables, Copy Rows, Create Indexes and Create
// RIs into the stand-in client library. Every row the check predicts refused is refused, and no
// other; the keys and foreign keys it predicts failing fail, and no other. The accounts: the Create
// page on the sample site.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "OciStandin.h"
#include "accounts/CreateStep.h"
#include "base/TextUtil.h"
#include "check/CheckAccounts.h"
#include "check/CheckReport.h"
#include "check/CheckScan.h"
#include "check/CheckSpace.h"
#include "connect/ConnectStep.h"
#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "sample/SampleSchema.h"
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

using testing::HasSubstr;
using testing::Not;

using Ids = std::set<std::string>;
using sample::SampleValue;

// Every table of the sample at its fewest rows.
constexpr int64_t kSampleRows = 100;

// A column as the source declares it and as the catalogue maps it; "" for the side that has none.
sample::SampleColumn Column(const char* name, const char* sourceType, const char* oraType,
                            const char* oraSize = "", const char* oraDec = "") {
  return {name, sourceType, oraType, oraSize, oraDec, false};
}

const std::string kLongChild = "tChildOfAForeignKeyNamed31Ch";

std::vector<sample::AddedTable> EdgeTables() {
  const std::string day = "2024-01-01 00:00:00";
  const auto a = [&](int64_t id, const char* code, const char* name, const char* qty, const std::string& date,
                     const std::string& stamp, int64_t count, const char* note) {
    return std::vector<SampleValue>{id, code, name, qty, date, stamp, count, note, "extra"};
  };
  const std::string zhuk = "\xD0\x96\xD1\x83\xD0\xBA", zhukSmall = "\xD0\xB6\xD1\x83\xD0\xBA";
  const std::string five = "\xC5\xBD\xC3\xB8\xD0\x96\xC3\xA9\xC3\xB8";  // five letters, ten bytes
  return {
      // A row of each finding of a value; acExtra has no Oracle column, acUnset no source column.
      {{"tA",
        {Column("anId", "int", "number", "9", "0"), Column("acCode", "varchar(10)", "varchar2", "10"),
         Column("acName", "varchar(20)", "varchar2", "5"),
         Column("anQty", "decimal(19,6)", "number", "5", "2"), Column("adDate", "datetime", "date"),
         Column("adStamp", "datetime", "timestamp"), Column("anCount", "int", "number", "10", "0"),
         Column("acNote", "varchar(10)", "varchar2", "10"), Column("acUnset", "", "varchar2", "5"),
         Column("acExtra", "varchar(10)", "")},
        {{"pkA", "anId", true, true},
         {"ixA", "acCode", false, true},
         {"ixAName", "acName,anQty", false, false}},
        {}},
       {a(1, "a1", "ok", "1.5", day, day, 5, "x"),                  // as it is
        a(2, "a2", "toolong", "1", day, day, 5, "x"),               // too long
        a(3, "a3", "ok", "1234.5", day, day, 5, "x"),               // too many digits
        a(4, "a4", "ok", "1.555", day, day, 5, "x"),                // rounded
        a(5, "a5", "ok", "1", "1582-10-10 00:00:00", day, 5, "x"),  // invalid date
        a(6, "a6", "ok", "1", "2024-01-01 10:00:00.500",            // fractions cut
          "2024-01-01 00:00:00.123456789", 5, "x"),                 // rounded
        a(7, "a7", "ok", "1", day, day, 1234567890, "x"),           // clamped
        a(8, "a8", "ok", "1", day, day, 5, "   "),                  // blank kept
        a(9, "A1", "ok", "1", day, day, 5, "x"),                    // equal to a1 ignoring case
        // Five letters outside ASCII fill varchar2 5 whoever logs on; a DATE cuts, never rounds.
        a(10, "a10", five.c_str(), "1", "2024-01-01 23:59:59.997", day, 5, "x")}},
      // "K1 " loses its trailing blank on the way and meets "K1".
      {{"tK", {Column("acKey", "varchar(10)", "varchar2", "10")}, {{"pkK", "acKey", true, true}}, {}},
       {{"K1 "}, {"K1"}, {"K2"}}},
      {{"tP", {Column("acCode", "varchar(10)", "varchar2", "10")}, {{"pkP", "acCode", true, true}}, {}},
       {{"P1"}, {"P2"}}},
      {{"tBad", {Column("acX", "varchar(10)", "nvarchar2", "10")}, {}, {}}, {{"x"}, {"y"}}},
      // Cyrillic letters that differ in case only meet under BINARY_CI as Latin ones do.
      {{"tN", {Column("acName", "varchar(10)", "varchar2", "10")}, {{"ixN", "acName", false, true}}, {}},
       {{zhuk}, {zhukSmall}}},
      // A NULL under the child's own primary key is filled up to ' ' before its foreign key is made,
      // and ' ' has no parent.
      {{"tL",
        {Column("acParent", "varchar(10)", "varchar2", "10"), Column("anLine", "int", "number", "5", "0")},
        {{"pkL", "acParent,anLine", true, true}},
        {{"acParent", "tP", "acCode", false}}},
       {{"P1", int64_t{1}}, {{}, int64_t{2}}}},
      // NUMBER's range: below it is zero, beyond its top is ORA-01426.
      {{"tF",
        {Column("anId", "int", "number", "9", "0"), Column("anSmall", "float", "number", "19", "2"),
         Column("anBig", "float", "float")},
        {{"pkF", "anId", true, true}},
        {}},
       {{int64_t{1}, 1e-200, 1.0},
        {int64_t{2}, 1.0, 1e200},
        {int64_t{3}, 1.0, -1e130},
        {int64_t{4}, 1.0, 1e-200},
        // The ends of the range copy.
        {int64_t{5}, 1.0, 1e125},
        {int64_t{6}, 1.0, -1e125},
        {int64_t{7}, 1.0, 1e-129},
        {int64_t{8}, 1.0, -1e-129}}},
      // "r" + the table + "_1" names the foreign key with 31 characters, which COMPATIBLE 12.2 takes.
      {{kLongChild,
        {Column("anId", "int", "number", "9", "0"), Column("acParent", "varchar(10)", "varchar2", "10")},
        {{"pkLongChild", "anId", true, true}},
        {{"acParent", "tP", "acCode", false}}},
       {{int64_t{1}, "P1"}, {int64_t{2}, "P2"}}},
  };
}

// The first column of every row of `table` in Oracle; none when the table is missing.
Ids InOracle(Context& ctx, const std::string& table, const std::string& column) {
  Ids ids;
  try {
    auto rs = ctx.orasORA.Conn().Prepare("select " + column + " from " + table)->Query();
    Row row;
    while (rs->Next(row)) ids.insert(row.at(0).AsString());
  } catch (const DatabaseError&) {
  }
  return ids;
}

// "NAME (COLUMNS)" of a key finding, or the constraint or index of a failed statement: the name
// and the error's code.
std::string KeyOf(const std::string& name, const std::string& error) {
  return name + " " + error.substr(0, 9);
}

// What the check says should stay out (row labels by table), and which keys and foreign keys fail.
struct Prediction {
  std::map<std::string, Ids> refused;
  std::set<std::string> keys;
};

Prediction Predict(const CheckResult& check) {
  Prediction p;
  for (const TableResult& r : check.tables) {
    for (const Finding& f : r.findings) {
      if (RefusesRows(f.kind) && f.kind != FindingKind::TableRefused)
        p.refused[r.name].insert(f.examples.begin(), f.examples.end());
      if (f.kind == FindingKind::DuplicateKey || f.kind == FindingKind::OrphanRows)
        p.keys.insert(KeyOf(f.column.substr(0, f.column.find(' ')), f.error));
    }
  }
  return p;
}

// The rows of `ids` the check lets through: those it does not refuse, none of a table it refuses
// whole.
Ids LetThrough(const TableResult& r, const Ids& refused, const Ids& ids) {
  Ids through;
  if (r.rowsRefused < r.rowsScanned)
    for (const std::string& id : ids)
      if (!refused.contains(id)) through.insert(id);
  return through;
}

// The tables as the Migrate page moves them, on the stand-in.
void RunSteps(Context& ctx) {
  MigratePreamble(ctx);
  CreateTablesStep(ctx);
  CopyRowsStep(ctx);
  CreateIndexesStep(ctx);
  CreateRIsStep(ctx);
}

// The keys and foreign keys whose statements failed, as the run log names them.
std::set<std::string> FailedKeys(const TestContext& t) {
  std::set<std::string> failed;
  for (const LoggedError& e : t.ErrorEntries()) {
    const std::string& words = e.statement;
    for (const char* marker : {"ADD CONSTRAINT ", "INDEX "}) {
      const size_t at = words.find(marker);
      if (at == std::string::npos) continue;
      const size_t begin = at + std::strlen(marker);
      failed.insert(KeyOf(words.substr(begin, words.find(' ', begin) - begin), e.message));
      break;
    }
  }
  return failed;
}

class CheckAgreesWithSteps : public testing::Test {
 protected:
  CheckAgreesWithSteps()
      : site(test::SampleSiteWith({t.ExeDir(), kSampleRows}, EdgeTables(), KESTREL_OCI_STANDIN_PATH)),
        source_(MakeOdbcDriver("Driver=SQLite3;Database=" + site.folder + sample::kSampleSourceFile)),
        oracle_(MakeOciDriver(KESTREL_OCI_STANDIN_PATH)) {
    OciStandin_Reset();
    test::UseSampleOracle(site);
    OciStandin_AddAccount("sales", "sales");  // the schema the steps work in
    t.ctx.SetDrivers({oracle_.get(), source_.get(), source_.get()});
    t.ctx.form.eORADatabaseName.SetText("SALES");
    t.OpenSqlServer();
    t.ctx.orasORA.Server = "standin:1521:SAMPLE";
    t.OpenOracle("sys", sample::kSampleSysPassword);
    orasORAAfterConnect(t.ctx);  // the session as the Connect step leaves it
  }
  ~CheckAgreesWithSteps() override {
    t.ctx.orasORA.Close();
    t.ctx.mscSQL.Close();
    t.ctx.SetDrivers({});
    OciStandin_Reset();
    unsetenv("KESTREL_STANDIN_DATABASE");
    unsetenv("KESTREL_STANDIN_SERVER");
  }

  TestContext t;  // its folder holds the site
  const sample::SampleSite site;
  std::unique_ptr<Driver> source_, oracle_;
};

TEST_F(CheckAgreesWithSteps, EveryPredictedRefusalAndFailureHappensAndNoOther) {
  CheckOptions options;
  options.schema = "SALES";
  const SpaceFacts facts = ReadOracleFacts(t.ctx);
  EXPECT_EQ(facts.namesNote, "");
  options.names = NameLimitFor(facts.compatible);
  const CheckResult check = ScanSource(t.ctx, options);

  std::map<std::string, const TableResult*> byName;
  for (const TableResult& r : check.tables) byName[r.name] = &r;
  ASSERT_EQ(byName.size(), sample::SampleTables(kSampleRows).size() + EdgeTables().size());

  Prediction predicted = Predict(check);
  EXPECT_EQ(predicted.refused["tA"], (Ids{"2", "3", "5"}));
  for (const Finding& f : byName["tA"]->findings)
    if (f.kind == FindingKind::FractionsCut) {
      EXPECT_EQ(f.examples, (std::vector<std::string>{"6", "10"}));
    }
  EXPECT_EQ(byName["tA"]->rowsRefused, 3);
  EXPECT_EQ(byName["tBad"]->rowsRefused, 2);
  EXPECT_EQ(predicted.refused["tF"], (Ids{"2", "3"}));
  // The edge tables' keys, and the sample's planted duplicate, blank key and orphans.
  EXPECT_EQ(predicted.keys, (std::set<std::string>{"IXA ORA-01452", "IXN ORA-01452", "PKK ORA-02437",
                                                   "RTL_1 ORA-02298", "IXHE_SETCOLOURCODE ORA-01452",
                                                   "PKHE_SETSIZE ORA-02437", "RTHE_MOVEITEM_1 ORA-02298"}));

  RunSteps(t.ctx);

  // Every table holds as many rows as the check lets through (but the system number table, which
  // Copy Rows fills with its numbers)...
  for (const TableResult& r : check.tables) {
    if (r.name == "tRX_SysNo") continue;
    const Ids count = InOracle(t.ctx, r.name, "count(*)");
    EXPECT_EQ(count.empty() ? 0 : std::stoll(*count.begin()),
              r.rowsRefused < r.rowsScanned ? r.rowsScanned - r.rowsRefused : 0)
        << r.name;
  }
  // ...and the edge tables the very rows.
  const std::map<std::string, std::pair<Ids, std::string>> source = {
      {"tA", {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "anId"}},
      {"tK", {{"K1", "K2"}, "acKey"}},
      {"tP", {{"P1", "P2"}, "acCode"}},
      {"tBad", {{"x", "y"}, "acX"}},
      {"tN", {{"\xD0\x96\xD1\x83\xD0\xBA", "\xD0\xB6\xD1\x83\xD0\xBA"}, "acName"}},
      {"tL", {{"1", "2"}, "anLine"}},
      {"tF", {{"1", "2", "3", "4", "5", "6", "7", "8"}, "anId"}},
      {kLongChild, {{"1", "2"}, "anId"}}};
  for (const auto& [table, rows] : source)
    EXPECT_EQ(InOracle(t.ctx, table, rows.second),
              LetThrough(*byName[table], predicted.refused[table], rows.first))
        << table;

  // Below NUMBER's range is stored as zero, in NUMBER(19,2) and in FLOAT alike; the ends of the
  // range as they are.
  EXPECT_EQ(InOracle(t.ctx, "tF", "anSmall"), (Ids{"0", "1"}));
  const std::string top = "1" + std::string(125, '0'), bottom = "0." + std::string(128, '0') + "1";
  EXPECT_EQ(InOracle(t.ctx, "tF", "anBig"), (Ids{"0", "1", top, "-" + top, bottom, "-" + bottom}));
  EXPECT_EQ(InOracle(t.ctx, "tA where anId = 10", "acName"), (Ids{"\xC5\xBD\xC3\xB8\xD0\x96\xC3\xA9\xC3\xB8"}));
  EXPECT_EQ(InOracle(t.ctx, "tA where anId = 10", "adDate"), (Ids{"2024-01-01 23:59:59"}));
  const std::string longKey = UpperAscii("r" + kLongChild + "_1");
  EXPECT_EQ(InOracle(t.ctx,
                     "all_constraints where owner = sys_context('USERENV', 'CURRENT_SCHEMA') and "
                     "constraint_name = '" + longKey + "'",
                     "constraint_name"),
            (Ids{longKey}));
  // Every value copied arrived as the canonical form says: the content verification finds no
  // difference.
  for (const LoggedError& e : t.ErrorEntries()) EXPECT_THAT(e.message, Not(HasSubstr("SQL Server"))) << e.statement;

  EXPECT_EQ(FailedKeys(t), predicted.keys);
}

// The sample's SQL Server, a SQLite file, has no fixed-length text (its driver gives char(n) as
// varchar): a child key that keeps its padding, which its parent has not, is shown on the fake
// source.
TEST(CheckAgreesWithStepsOnAFixedLengthKey, APaddedChildKeyFindsNoParent) {
  OciStandin_Reset();
  OciStandin_AddAccount("system", "manager");
  OciStandin_AddAccount("sales", "sales");  // the schema the steps work in
  TestContext t;
  auto oracle = MakeOciDriver(KESTREL_OCI_STANDIN_PATH);
  t.ctx.SetDrivers({oracle.get(), &t.sqlServer, &t.catalogue});
  t.ctx.form.eORADatabaseName.SetText("SALES");
  t.WriteTablesSnapshot({"tP", "tC"});
  t.WriteStructuresSnapshot({{"tC", 1, "anId", "number", "9", "0", "", ""},
                             {"tC", 2, "acParent", "varchar2", "10", "", "", ""},
                             {"tP", 1, "acCode", "varchar2", "10", "", "", ""}});
  t.WriteIndexesSnapshot({{"tC", 1, "anId", "pkC", "T", "T"}, {"tP", 1, "acCode", "pkP", "T", "T"}});
  t.WriteRIsSnapshot({{"tC", "acParent", 1, 1, "tP", "acCode", "", "T"}});
  t.WriteFile("MigrateSupportObjects0Emu.sql", "");
  t.sqlServer.CreateTable("tP", {{{"acCode", FieldType::String, 10}}, {{"P1"}, {"P2"}}});
  t.sqlServer.CreateTable("tC", {{{"anId", FieldType::Integer}, {"acParent", FieldType::FixedChar, 4}},
                                 {{1, "P1  "}, {2, Variant()}, {3, "P2  "}}});
  t.OpenSqlServer();
  t.ctx.orasORA.Server = "dbhost:1521:ORCL";
  t.OpenOracle("system", "manager");
  orasORAAfterConnect(t.ctx);

  CheckOptions options;
  options.schema = "SALES";
  const CheckResult check = ScanSource(t.ctx, options);
  const Prediction predicted = Predict(check);
  EXPECT_TRUE(predicted.refused.empty());
  EXPECT_EQ(predicted.keys, (std::set<std::string>{"RTC_1 ORA-02298"}));

  RunSteps(t.ctx);
  EXPECT_EQ(InOracle(t.ctx, "tC", "anId"), (Ids{"1", "2", "3"}));
  EXPECT_EQ(FailedKeys(t), predicted.keys);
  t.ctx.orasORA.Close();
  t.ctx.SetDrivers({});
  OciStandin_Reset();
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
    // A missing tablespace refuses the CREATE USER as well (ORA-00959), as the check says.
    if (a.finding == "refused name" || a.finding == "no tablespace") refused.insert(a.account);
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
