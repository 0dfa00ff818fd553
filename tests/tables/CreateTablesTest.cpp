// Create Tables and the Migrate preamble on the test double.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/TextUtil.h"
#include "support/TestContext.h"
#include "tables/CreateTables.h"
#include "tables/MigratePreamble.h"
#include "tables/TableScript.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class CreateTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { t.OpenOracle(); }
  std::vector<std::string> CreateStatements() const { return t.oracle.StatementsContaining("CREATE TABLE"); }
  TestContext t;
};

TEST_F(CreateTablesTest, EveryTableDroppedAndCreatedUpperCasedTheLastToo) {
  // Rows out of order: the step visits them by table and column number.
  t.WriteStructuresSnapshot({{"tB", 1, "acFlag", "char", "1", "", "'n'", "T"},
                             {"tA", 2, "anQty", "number", "19", "6", "", ""},
                             {"tA", 1, " acName ", " varchar2", "30", "", " ' ' ", ""}});
  CreateTablesStep(t.ctx);

  EXPECT_THAT(t.oracle.Statements(),
              ElementsAre(HasSubstr("from all_constraints c join all_constraints p"),
                          UpperAscii(TableDropBlock("tA")),
                          "CREATE TABLE TA (ACNAME VARCHAR2(30 CHAR) DEFAULT ' ',\r\nANQTY NUMBER(19,6))",
                          UpperAscii(TableDropBlock("tB")), "CREATE TABLE TB (ACFLAG CHAR(1 CHAR) DEFAULT 'N')"));
  EXPECT_EQ(t.oracle.Count("TA"), 0);
  EXPECT_TRUE(t.ErrorEntries().empty());
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCreateTablesDone.Checked());
  EXPECT_FALSE(t.ctx.sb.Visible);
  EXPECT_THAT(t.LogLines(),
              ElementsAre(kSeparatorLine, "Create Tables Start at: 05.06.2024 07:08:09", kSeparatorLine,
                          kSeparatorLine, "Create Tables Finish at: 05.06.2024 07:08:09", kSeparatorLine));
}

TEST_F(CreateTablesTest, ExistingTableIsReplacedEmpty) {
  t.oracle.Sql("create table TA (old integer); insert into TA values (1)");
  t.WriteStructuresSnapshot({{"tA", 1, "acName", "varchar2", "3", "", "", ""}});
  CreateTablesStep(t.ctx);
  EXPECT_EQ(t.oracle.Count("TA"), 0);
  EXPECT_THAT(t.oracle.Rows("select name from pragma_table_info('TA')"), ElementsAre(Row{"ACNAME"}));
}

// The drop block's CASCADE CONSTRAINTS acts only on the migration's own keys: a table that a key
// outside the snapshot references (of another owner, or of a table the snapshot does not hold)
// keeps its rows, with an error entry naming the key; each own key a drop removes is named.
TEST_F(CreateTablesTest, ATableAKeyOutsideTheSnapshotReferencesIsNotDroppedAndOwnKeysDroppedAreNamed) {
  for (const char* table : {"TA", "TB", "TC", "T0", "TOUTSIDE"})
    t.oracle.Sql(std::string("create table ") + table + " (anId integer); insert into " + table +
                 " values (1)");
  t.oracle.Sql(
      "insert into all_constraints values "
      "('TESSARON','PK_TA','P','TA',NULL,NULL),('TESSARON','PK_TB','P','TB',NULL,NULL),"
      "('TESSARON','PK_TC','P','TC',NULL,NULL),('OTHER','PK_TA','P','TX',NULL,NULL),"
      "('TESSARON','FK_OUT','R','TOUTSIDE','TESSARON','PK_TA'),"   // same schema, not in the snapshot
      "('OTHER','FK_FOREIGN','R','TFOREIGN','TESSARON','PK_TC'),"  // another owner
      "('TESSARON','FK_CB','R','TC','TESSARON','PK_TB'),"          // own: removed by TB's drop
      "('TESSARON','FK_0B','R','T0','TESSARON','PK_TB'),"          // own, but T0 is dropped first
      "('TESSARON','FK_SELF','R','TB','TESSARON','PK_TB'),"        // goes with its table
      "('OTHER','FK_ELSEWHERE','R','TY','OTHER','PK_TA')");        // another owner's PK_TA
  ASSERT_EQ(std::string(kFakeSchema), "TESSARON");
  t.WriteStructuresSnapshot({{"t0", 1, "anId", "number", "10", "0", "", ""},
                             {"tA", 1, "anId", "number", "10", "0", "", ""},
                             {"tB", 1, "anId", "number", "10", "0", "", ""},
                             {"tC", 1, "anId", "number", "10", "0", "", ""}});
  CreateTablesStep(t.ctx);

  EXPECT_THAT(CreateStatements(), ElementsAre(HasSubstr("CREATE TABLE T0"), HasSubstr("CREATE TABLE TB")));
  EXPECT_EQ(t.oracle.Count("TA"), 1);
  EXPECT_EQ(t.oracle.Count("TC"), 1);
  EXPECT_EQ(t.oracle.Count("TB"), 0);
  const auto errors = t.ErrorEntries();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_THAT(errors[0].message,
              HasSubstr("Table tA is not dropped: foreign key TESSARON.FK_OUT of table TESSARON.TOUTSIDE"));
  EXPECT_THAT(errors[1].message,
              HasSubstr("Table tC is not dropped: foreign key OTHER.FK_FOREIGN of table OTHER.TFOREIGN"));
  const auto lines = t.LogLines();
  EXPECT_THAT(lines,
              ::testing::Contains("Table tB: dropping it removes foreign key FK_CB of table TC; Create RIs "
                                  "makes it again"));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("dropping it") != std::string::npos; }),
            1);
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCreateTablesDone.Checked());
}

TEST_F(CreateTablesTest, ADictionaryThatCannotBeReadDropsNothing) {
  t.oracle.Sql("create table TA (anId integer); insert into TA values (1)");
  t.oracle.FailWhen("all_constraints", "ORA-00942: table or view does not exist", 942);
  t.WriteStructuresSnapshot({{"tA", 1, "anId", "number", "10", "0", "", ""}});
  try {
    CreateTablesStep(t.ctx);
    FAIL() << "the step went on";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(),
                HasSubstr("the foreign keys that reference the tables cannot be read, so no table is "
                          "dropped: ORA-00942"));
  }
  EXPECT_EQ(t.oracle.Count("TA"), 1);
  EXPECT_FALSE(t.ctx.form.cbMigrateTablesCreateTablesDone.Checked());
}

TEST_F(CreateTablesTest, ProgressOnEachTableChangeAndFailedTableDoesNotStopTheNext) {
  std::vector<Row> rows;
  auto add = [&](const std::string& table, int columns, const std::string& type) {
    for (int i = 1; i <= columns; ++i)
      rows.push_back({table, i, "anC" + std::to_string(i), type, "10", "0", "", ""});
  };
  add("tA", 3, "number");
  add("tB", 5, "nvarchar2");  // outside the type table: no type
  add("tC", 2, "number");
  t.WriteStructuresSnapshot(rows);
  t.oracle.FailWhen("CREATE TABLE TB", "ORA-00902: invalid datatype", 902);
  CreateTablesStep(t.ctx);

  std::vector<std::string> counts;
  std::vector<int> positions;
  for (const StatusBar& sb : t.ui.Repaints(UiPart::StatusBar)) {
    counts.push_back(sb.PanelCount);
    positions.push_back(sb.pb.Position);
  }
  // One repaint after each finished table (count), one on each new table (name).
  EXPECT_THAT(counts, ElementsAre("", "3", "3", "8", "8"));
  EXPECT_THAT(positions, ElementsAre(0, 3, 3, 8, 8));
  EXPECT_EQ(t.ctx.sb.pb.Max, 10);
  EXPECT_EQ(t.ctx.sb.pb.Position, 10);
  EXPECT_EQ(t.ui.Pumps().size(), 1u);

  ASSERT_EQ(t.ErrorEntries().size(), 1u);
  EXPECT_EQ(t.ErrorEntries()[0].message, "ORA-00902: invalid datatype");
  EXPECT_THAT(t.ErrorEntries()[0].statement, ::testing::StartsWith("CREATE TABLE TB (ANC1 ,\r\nANC2 ,"));
  EXPECT_TRUE(t.ctx.FScriptOK);  // the last statement succeeded
  EXPECT_THAT(CreateStatements(), ::testing::SizeIs(3));
  EXPECT_EQ(t.oracle.Count("TC"), 0);  // created after the failure
}

TEST_F(CreateTablesTest, EmptySnapshotRunsNothingButFinishes) {
  t.WriteStructuresSnapshot({});
  CreateTablesStep(t.ctx);
  EXPECT_TRUE(t.oracle.Statements().empty());
  EXPECT_TRUE(t.ctx.form.cbMigrateTablesCreateTablesDone.Checked());
  EXPECT_EQ(t.ctx.sb.pb.Position, t.ctx.sb.pb.Max);
  EXPECT_EQ(t.LogLines().size(), 6u);
}

TEST_F(CreateTablesTest, MissingSnapshotEndsTheStepWithTheBarShown) {
  EXPECT_THROW(CreateTablesStep(t.ctx), std::runtime_error);
  EXPECT_TRUE(t.ctx.sb.Visible);
  EXPECT_FALSE(t.ctx.form.cbMigrateTablesCreateTablesDone.Checked());
  EXPECT_EQ(t.LogLines().size(), 3u);  // Start only
}

TEST(MigratePreambleTest, SchemaOwnerBecomesTheCurrentSchemaOnce) {
  TestContext t;
  t.OpenOracle();
  t.ctx.form.eORADatabaseName.SetText("Mirotek55");
  MigratePreamble(t.ctx);
  MigratePreamble(t.ctx);
  EXPECT_THAT(t.oracle.Statements(), ElementsAre("ALTER SESSION SET CURRENT_SCHEMA = Mirotek55"));
}

}  // namespace
}  // namespace kestrel
