// Keys over what the source does not fill: the fill-up block of Create Indexes decides.
#include <gtest/gtest.h>

#include "check/CheckScan.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

// A primary key over an Oracle column no source column fills: NULL in every row, filled up with 0
// for an "an" column (so two rows collide) and left NULL for any other (so the key cannot be made).
TEST(CheckScan, AKeyOverAnUnsetColumnFailsAsTheFillUpLeavesIt) {
  TestContext t;
  t.WriteTablesSnapshot({"tA", "tB"});
  t.WriteStructuresSnapshot({{"tA", 1, "anId", "number", "9", "0", "", ""},
                             {"tA", 2, "anUnset", "number", "9", "0", "", ""},
                             {"tB", 1, "anId", "number", "9", "0", "", ""},
                             {"tB", 2, "adUnset", "date", "", "", "", ""}});
  t.WriteIndexesSnapshot({{"tA", 1, "anUnset", "pkA", "T", "T"}, {"tB", 1, "adUnset", "pkB", "T", "T"}});
  t.WriteRIsSnapshot({});
  t.sqlServer.CreateTable("tA", {{{"anId", FieldType::Integer}}, {{1}, {2}}});
  t.sqlServer.CreateTable("tB", {{{"anId", FieldType::Integer}}, {{1}}});
  t.OpenSqlServer();

  CheckOptions options;
  options.schema = "S";
  const CheckResult r = ScanSource(t.ctx, options);
  ASSERT_EQ(r.tables.size(), 2u);
  std::vector<std::string> errors;
  for (const TableResult& table : r.tables)
    for (const Finding& f : table.findings)
      if (f.kind == FindingKind::DuplicateKey) errors.push_back(table.name + ": " + f.error);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "tA: ORA-02437: cannot validate (S.PKA) - primary key violated",
                        "tB: ORA-01449: column contains NULL values; cannot alter to NOT NULL"}));
  EXPECT_TRUE(t.LogLines().size() > 0);
  for (const std::string& line : t.LogLines()) EXPECT_EQ(line.find("map::at"), std::string::npos) << line;
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// A row is named by its primary key's values, each cut to 100 characters (never inside one).
TEST(CheckScan, ExampleRowsAreNamedByTheirKeyCutTo100Characters) {
  TestContext t;
  t.WriteTablesSnapshot({"tA"});
  t.WriteStructuresSnapshot(
      {{"tA", 1, "acKey", "varchar2", "200", "", "", ""}, {"tA", 2, "anNo", "number", "5", "0", "", ""}});
  t.WriteIndexesSnapshot({{"tA", 1, "acKey,anNo", "pkA", "T", "T"}});
  t.WriteRIsSnapshot({});
  std::string key;
  for (int i = 0; i < 150; ++i) key += "\xC4\x8D";  // 150 times č, two bytes each
  t.sqlServer.CreateTable(
      "tA", {{{"acKey", FieldType::String, 200}, {"anNo", FieldType::Integer}},
             {{key, 7}, {key, 123456}, {"   ", 123457}, {"", 123458}}});
  t.OpenSqlServer();

  CheckOptions options;
  options.schema = "S";
  const CheckResult r = ScanSource(t.ctx, options);
  ASSERT_EQ(r.tables.size(), 1u);
  // The blank key kept as one blank: a change of its own, beside the refusals.
  ASSERT_EQ(r.tables[0].findings.size(), 2u);
  EXPECT_EQ(r.tables[0].findings[0].kind, FindingKind::TooManyDigits);
  // A blank or empty key value is named, not printed as nothing.
  EXPECT_EQ(r.tables[0].findings[0].examples,
            (std::vector<std::string>{key.substr(0, 200) + ", 123456", "(1 blank), 123457", "(empty), 123458"}));
}

}  // namespace
}  // namespace kestrel
