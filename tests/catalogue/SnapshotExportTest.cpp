// The snapshot export with a small catalogue in a SQLite file, reached through the ODBC driver.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "catalogue/CatalogueQueries.h"
#include "catalogue/SnapshotExport.h"
#include "db/VirtualTable.h"
#include "db/odbc/OdbcDriver.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The catalogue rows each exercise a filter or conversion the export must apply. A procedure with
// ORAStatus 'N' and a post-run row with an empty ORAStatus must not be exported. The index's
// semicolon-separated field list must come out comma-separated. The default value is the
// three-character text "' '". Build 500000 has upgrade steps 20 to 80 with no step 50, and an
// older build holds a step 50. The step texts end with a bare LF, CRLF, no line end, a lone CR, or
// are empty.
const char* const kCatalogue = R"(
create table T55SifTable (TableName varchar(30));
insert into T55SifTable values ('tRX_User'), ('tKupci');

create table T55SifTableStr (TableName varchar(30), ZapSt int, FieldName varchar(30), ORADataType varchar(30),
  ORASize int, ORADec int, ORADefaultValue varchar(60), Required char(1), RefID int, RefNo int,
  RefTable varchar(30), RefField varchar(30), RefCascadeUpdate char(1), RefCascadeDelete char(1));
insert into T55SifTableStr values
  ('tKupci', 2, 'acUser', 'varchar2', 30, null, null, 'F', 1, 1, 'tRX_User', 'acUserID', 'T', 'F'),
  ('tKupci', 1, 'acKupec', 'varchar2', 10, null, ''' ''', 'T', 0, null, null, null, null, null),
  ('tRX_User', 1, 'acUserID', 'varchar2', 30, null, null, 'T', null, null, null, null, null, null);

create table T55SifTableIndex (TableName varchar(30), ZapSt int, FieldsName varchar(200), IndexName varchar(30),
  ixPrimary char(1), ixUnique char(1));
insert into T55SifTableIndex values ('tKupci', 1, 'acKupec;acUser', 'PK_tKupci', 'T', 'T');

create table T55SifSQL_SP (Naziv varchar(60), Tip char(1), ORAExp text, ORAStatus char(1), SQLStatus char(1));
insert into T55SifSQL_SP values ('pB', 'P', 'create procedure pB is begin null; end;', 'T', 'X'),
  ('pA', 'F', 'create function pA', 'D', 'R'), ('pOff', 'P', 'x', 'N', 'R');

create table T55SifRunSQLPost (Kljuc char(7), Poz smallint, Pregled char(1), Vrsta char(1), Opis varchar(255),
  acORAExp text, acORAExport2 text, ORAStatus char(1), SQLStatus char(1));
insert into T55SifRunSQLPost values ('K1', 2, 'T', 'S', 'two', 'select 2 from dual', null, 'S', 'R'),
  ('K1', 1, 'T', 'S', 'one', 'select 1 from dual', 'x', 'R', 'R'), ('K2', 1, 'F', 'S', 'off', null, null, '', 'R');

create table T55SifUpgradeSteps (BuildNo int, No int, ORAExp text);
insert into T55SifUpgradeSteps values
  (500000, 20, 'create package update_cascade as' || char(10) || 'end;' || char(10) || '/'),
  (500000, 30, 'create type tA as object (a int);' || char(13) || char(10) || '/' || char(13) || char(10)),
  (500000, 40, 'create sequence s1;'),
  (500000, 60, 'a' || char(13) || 'b'),
  (500000, 70, ''),
  (500000, 80, 'drop table tmp;'),
  (499999, 50, 'an older build');
)";

// The database is closed before the final assert so a failing statement still releases its handle.
// The ASSERTs return only from this helper, not from the calling test.
void Sqlite(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases the buffer.
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The export writes six snapshot files and seven script files; the tests plant "old" in each to
// see which ones get rewritten.
const char* const kSnapshots[] = {"MigrateTables.vtd",       "MigrateTableStructures.vtd",
                                  "MigrateTableIndexes.vtd", "MigrateTableRIs.vtd",
                                  "MigrateSQLs.vtd",         "MigrateSQLInterActives.vtd"};
const char* const kScripts[] = {"MigrateSupportObjects0Emu.sql", "MigrateSupportObjects1Typ.sql",
                                "MigrateSupportObjects2Seq.sql", "MigrateSupportObjects3Emu.sql",
                                "MigrateSupportObjects4Tmp.sql", "MigrateSupportObjects5Trg.sql",
                                "MigrateSupportObjects6Tmp.sql"};

// Each test gets a fresh SQLite catalogue in its own folder, reached through the ODBC driver
// placed in the context's third driver slot.
class SnapshotExportTest : public ::testing::Test {
 protected:
  SnapshotExportTest() {
    cataloguePath = catalogueDir.Path() + "cat.db";
    Sqlite(cataloguePath, kCatalogue);
    UseCatalogue("Driver=SQLite3;Database=" + cataloguePath);
  }
  void UseCatalogue(const std::string& connectionString) {
    // The catalogue driver is replaced in place, so a test can point the next export at a database
    // that cannot be opened.
    odbc = MakeOdbcDriver(connectionString);
    t.ctx.SetDrivers({&t.oracle, &t.sqlServer, odbc.get()});
  }
  // (column names, rows as text) of a written snapshot.
  std::pair<std::vector<std::string>, std::vector<std::vector<std::string>>> Snapshot(
      const std::string& name) {
    // The written file is loaded back as a table. NULL fields render as "NULL" so they differ from
    // empty text.
    VirtualTable vt;
    vt.LoadFromFile(t.PathOf(name));
    vt.Open();
    std::vector<std::string> columns;
    for (const ColumnInfo& c : vt.Columns()) columns.push_back(c.name);
    std::vector<std::vector<std::string>> rows;
    for (vt.First(); !vt.Eof(); vt.Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < vt.FieldCount(); ++i)
        row.push_back(vt.Fields(i).IsNull() ? "NULL" : vt.Fields(i).AsString());
      rows.push_back(row);
    }
    return {columns, rows};
  }
  void WriteOldFiles() {
    for (const char* f : kSnapshots) t.WriteFile(f, "old");
    for (const char* f : kScripts) t.WriteFile(f, "old");
  }

  TestContext t;
  TempDir catalogueDir;
  std::string cataloguePath;
  std::unique_ptr<Driver> odbc;
};

TEST_F(SnapshotExportTest, WritesTheSixSnapshotsAndSevenScripts) {
  // The old contents put in first show that each output is replaced, not left in place.
  WriteOldFiles();  // every one is replaced
  lMirotekClick(t.ctx);

  using Rows = std::vector<std::vector<std::string>>;
  auto tables = Snapshot("MigrateTables.vtd");
  EXPECT_THAT(tables.first, ElementsAre("TableName"));
  // Rows come back in name order, with "tKupci" before "tRX_User".
  EXPECT_EQ(tables.second, (Rows{{"tKupci"}, {"tRX_User"}}));

  auto structures = Snapshot("MigrateTableStructures.vtd");
  EXPECT_THAT(structures.first, ElementsAre("TableName", "ZapSt", "FieldName", "ORADataType", "ORASize",
                                            "ORADec", "ORADefaultValue", "Required"));
  ASSERT_EQ(structures.second.size(), 3u);
  // Only the first row is checked in full. It shows the null ORADec as NULL and the default as "'
  // '".
  EXPECT_EQ(structures.second[0],
            (std::vector<std::string>{"tKupci", "1", "acKupec", "varchar2", "10", "NULL", "' '", "T"}));

  auto indexes = Snapshot("MigrateTableIndexes.vtd");
  EXPECT_THAT(indexes.first,
              ElementsAre("TableName", "ZapSt", "FieldsName", "IndexName", "ixPrimary", "ixUnique"));
  // The RI query keeps only the row with a nonzero RefID, and the index's field list now uses
  // commas.
  EXPECT_EQ(indexes.second, (Rows{{"tKupci", "1", "acKupec,acUser", "PK_tKupci", "T", "T"}}));

  auto ris = Snapshot("MigrateTableRIs.vtd");
  EXPECT_THAT(ris.first, ElementsAre("TableName", "FieldName", "RefID", "RefNo", "RefTable", "RefField",
                                     "RefCascadeUpdate", "RefCascadeDelete"));
  EXPECT_EQ(ris.second, (Rows{{"tKupci", "acUser", "1", "1", "tRX_User", "acUserID", "T", "F"}}));

  auto sqls = Snapshot("MigrateSQLs.vtd");
  EXPECT_THAT(sqls.first, ElementsAre("Naziv", "Tip", "ORAExp"));
  // pOff is absent and pA comes before pB.
  EXPECT_EQ(sqls.second, (Rows{{"pA", "F", "create function pA"},
                               {"pB", "P", "create procedure pB is begin null; end;"}}));

  auto interActives = Snapshot("MigrateSQLInterActives.vtd");
  EXPECT_THAT(interActives.first,
              ElementsAre("Kljuc", "Poz", "Pregled", "Vrsta", "Opis", "acORAExp", "acORAExport2"));
  // K2 is absent, K1's rows follow Poz order, and the null acORAExport2 stays NULL.
  EXPECT_EQ(interActives.second, (Rows{{"K1", "1", "T", "S", "one", "select 1 from dual", "x"},
                                       {"K1", "2", "T", "S", "two", "select 2 from dual", "NULL"}}));

  // Every line ends in CRLF, a final line end is added when the step lacks one, and one already
  // present is not doubled. Step 60's lone CR becomes a line break.
  EXPECT_EQ(t.ReadFile("MigrateSupportObjects0Emu.sql"), "create package update_cascade as\r\nend;\r\n/\r\n");
  EXPECT_EQ(t.ReadFile("MigrateSupportObjects1Typ.sql"), "create type tA as object (a int);\r\n/\r\n");
  EXPECT_EQ(t.ReadFile("MigrateSupportObjects2Seq.sql"), "create sequence s1;\r\n");
  // Step 50 of build 500000 is missing, so its script is written empty rather than filled from the
  // older build's step 50.
  EXPECT_EQ(t.ReadFile("MigrateSupportObjects3Emu.sql"), "");  // no step 500000/50
  EXPECT_EQ(t.ReadFile("MigrateSupportObjects4Tmp.sql"), "a\r\nb\r\n");
  EXPECT_EQ(t.ReadFile("MigrateSupportObjects5Trg.sql"), "");
  EXPECT_EQ(t.ReadFile("MigrateSupportObjects6Tmp.sql"), "drop table tmp;\r\n");

  // After a clean export, nothing is logged, no error box is shown, and busy is set once and
  // cleared once. The catalogue connection is closed, vtMetaData is inactive, and the connection
  // timeout is 3.
  EXPECT_TRUE(t.ctx.FLog.Empty());
  EXPECT_THAT(t.ui.errorBoxes, IsEmpty());
  EXPECT_THAT(t.ui.BusyCalls(), ElementsAre(true, false));
  EXPECT_FALSE(t.ctx.mscMeta.Connected());
  EXPECT_FALSE(t.ctx.vtMetaData.Active());
  EXPECT_EQ(t.ctx.mscMeta.ConnectionTimeout, 3);
}

TEST_F(SnapshotExportTest, UnreachableCatalogueLeavesEarlierFilesUntouched) {
  WriteOldFiles();
  // NoCreat=1 with a folder that does not exist makes the connection fail, not create an empty
  // database.
  UseCatalogue("Driver=SQLite3;Database=" + catalogueDir.Path() + "no/such/folder/cat.db;NoCreat=1");
  EXPECT_THROW(lMirotekClick(t.ctx), DatabaseError);
  // The failure comes before any file is written, since every output still holds "old". Busy is
  // still cleared although the export threw.
  for (const char* f : kSnapshots) EXPECT_EQ(t.ReadFile(f), "old") << f;
  for (const char* f : kScripts) EXPECT_EQ(t.ReadFile(f), "old") << f;
  EXPECT_THAT(t.ui.BusyCalls(), ElementsAre(true, false));
  EXPECT_FALSE(t.ctx.vtMetaData.Active());
}

TEST_F(SnapshotExportTest, FailedCatalogueQueryStopsTheExport) {
  WriteOldFiles();
  // Dropping the index table makes the third catalogue query fail. The two snapshots before it are
  // rewritten, while the later snapshots and every script keep "old", so files are written query
  // by query and writing stops at the first failure. The DatabaseError is thrown, not logged.
  Sqlite(cataloguePath, "drop table T55SifTableIndex");
  EXPECT_THROW(lMirotekClick(t.ctx), DatabaseError);
  EXPECT_EQ(Snapshot("MigrateTables.vtd").second.size(), 2u);
  EXPECT_EQ(Snapshot("MigrateTableStructures.vtd").second.size(), 3u);
  for (const char* f :
       {"MigrateTableIndexes.vtd", "MigrateTableRIs.vtd", "MigrateSQLs.vtd", "MigrateSQLInterActives.vtd"})
    EXPECT_EQ(t.ReadFile(f), "old") << f;
  for (const char* f : kScripts) EXPECT_EQ(t.ReadFile(f), "old") << f;
  EXPECT_FALSE(t.ctx.mscMeta.Connected());
  EXPECT_FALSE(t.ctx.vtMetaData.Active());
  EXPECT_THAT(t.ui.BusyCalls(), ElementsAre(true, false));
  EXPECT_TRUE(t.ctx.FLog.Empty());

  // The next export, with the catalogue mended, finds the queries closed and writes everything.
  Sqlite(cataloguePath,
         "create table T55SifTableIndex (TableName varchar(30), ZapSt int, FieldsName varchar(200), "
         "IndexName varchar(30), ixPrimary char(1), ixUnique char(1))");
  // The export succeeds the second time, which needs every query left closed by the failed run.
  // The recreated index table is empty, so its snapshot has no rows.
  lMirotekClick(t.ctx);
  EXPECT_THAT(Snapshot("MigrateTableIndexes.vtd").second, IsEmpty());
  EXPECT_EQ(t.ReadFile("MigrateSupportObjects2Seq.sql"), "create sequence s1;\r\n");
}

TEST_F(SnapshotExportTest, FailedUpgradeScriptIsReportedAndTheOthersAreWritten) {
  // A folder where the file should go: the write fails.
  std::filesystem::create_directory(t.PathOf("MigrateSupportObjects2Seq.sql"));
  lMirotekClick(t.ctx);

  ASSERT_EQ(t.ui.errorBoxes.size(), 1u);
  EXPECT_THAT(t.ui.errorBoxes[0], StartsWith("Napaka: Cannot create file \""));
  EXPECT_THAT(t.ui.errorBoxes[0], HasSubstr("MigrateSupportObjects2Seq.sql"));
  EXPECT_THAT(t.LogLines(), ElementsAre(kSeparatorLine, t.ui.errorBoxes[0].substr(8), kSeparatorLine));
  EXPECT_EQ(t.ReadFile("MigrateSupportObjects1Typ.sql"), "create type tA as object (a int);\r\n/\r\n");
  EXPECT_EQ(t.ReadFile("MigrateSupportObjects6Tmp.sql"), "drop table tmp;\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(t.PathOf("MigrateSupportObjects2Seq.sql")));
}

// The catalogue log-on uses the server, database, user name and password from the settings.
// Exactly one attempt is made, with a 3-second login timeout. The thrown message names the
// database, the server and the settings section, and nothing goes to FLog.
TEST(SnapshotExportSettings, CatalogueLogOnComesFromTheSettings) {
  TestContext t;
  t.ctx.config.catalogueServer = "meta-host";
  t.ctx.config.catalogueDatabase = "Meta";
  t.ctx.config.catalogueUsername = "reader";
  t.ctx.config.cataloguePassword = "pw";
  t.catalogue.Unreachable();
  try {
    lMirotekClick(t.ctx);
    ADD_FAILURE() << "no error";
  } catch (const DatabaseError& e) {
    // Which database, where, and where that is set.
    EXPECT_THAT(e.what(),
                testing::StartsWith("Cannot reach the catalogue database Meta on meta-host ([Catalogue] "
                                    "in the settings file): "));
  }
  ASSERT_EQ(t.catalogue.ConnectAttempts().size(), 1u);
  const ConnectParams p = t.catalogue.ConnectAttempts()[0];
  EXPECT_EQ(p.server, "meta-host");
  EXPECT_EQ(p.database, "Meta");
  EXPECT_EQ(p.username, "reader");
  EXPECT_EQ(p.password, "pw");
  EXPECT_EQ(p.loginTimeoutSeconds, 3);
  EXPECT_TRUE(t.ctx.FLog.Empty());
}

TEST(CatalogueQueries, TextsLineByLine) {
  // The export runs six catalogue queries. Their texts use CRLF line breaks, and the line
  // commented out with "--" is part of the text.
  ASSERT_EQ(CatalogueQueries().size(), 6u);
  const CatalogueQuery& ris = CatalogueQueries()[3];
  EXPECT_STREQ(ris.componentName, "msqMigrateTableRIs");
  EXPECT_EQ(ris.text,
            "select TableName,FieldName,RefID,RefNo,RefTable,RefField,RefCascadeUpdate,RefCascadeDelete\r\n"
            "  from T55SifTableStr \r\n"
            "  where RefID<>0 and RefID is not null and RefTable<>''\r\n"
            "  order by TableName,RefID,RefNo");
  const CatalogueQuery& sqlis = CatalogueQueries()[5];
  EXPECT_STREQ(sqlis.componentName, "msqMigrateSQLInterActives");
  EXPECT_EQ(sqlis.text,
            "select Kljuc,Poz,Pregled,Vrsta,Opis,acORAExp,acORAExport2\r\n"
            "  from T55SifRunSQLPost \r\n"
            "  where ORAStatus in ('T','S','R','L','P','D')\r\n"
            "  -- and SQLStatus='R'\r\n"
            "  order by Kljuc,Poz");
  // The build and step numbers are written into the statement as literals.
  EXPECT_EQ(UpgradeStepQuery(500000, 50),
            "select ORAExp from T55SifUpgradeSteps where BuildNo=500000 and No=50");
}

}  // namespace
}  // namespace kestrel
