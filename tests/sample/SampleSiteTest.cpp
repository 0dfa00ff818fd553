// The sample site: the switch's value, the same bytes from the same size, reuse of a site made
// for the same size, and the tables and planted rows the guide promises.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "base/FileIO.h"
#include "db/SnapshotFile.h"
#include "sample/SampleSchema.h"
#include "sample/SampleSite.h"
#include "support/TestContext.h"

namespace kestrel::sample {
namespace {

using ::testing::HasSubstr;

// Each case gives a switch value and the folder and row count it must produce. An empty value uses
// the default folder and kDefaultSampleRows. Blanks around the folder are trimmed but inner ones
// kept, so " /tmp/a b ,rows=5000" gives "/tmp/a b". The rows key matches in any letter case.
TEST(SampleRequestTest, FolderAndRowsOrAClearRefusal) {
  struct Case {
    std::string value, folder;
    int64_t rows;
  };
  for (const Case& c : std::vector<Case>{{"", "kestrel-sample", kDefaultSampleRows},
                                         {"site", "site", kDefaultSampleRows},
                                         {" /tmp/a b ,rows=5000", "/tmp/a b", 5000},
                                         {",ROWS=100", "kestrel-sample", 100}}) {
    const SampleRequest r = ParseSampleRequest(c.value);
    EXPECT_EQ(r.folder, c.folder) << c.value;
    EXPECT_EQ(r.rows, c.rows) << c.value;
  }
  // Refused: an empty count, exponent notation, a negative count, a key other than rows, 99 and
  // 1000000000. Since ",ROWS=100" and 5000 pass above, the lower bound lies between 99 and 100.
  for (const char* bad : {"x,rows=", "x,rows=99", "x,rows=1e6", "x,rows=-5", "x,size=3", "x,rows=1000000000"})
    EXPECT_THROW(ParseSampleRequest(bad), SampleError) << bad;
  // The refusal message must quote the rejected value after rows=.
  try {
    ParseSampleRequest("x,rows=ten");
  } catch (const SampleError& e) {
    EXPECT_THAT(e.what(), HasSubstr("rows=\"ten\""));
  }
}

// Opens the database read-only and runs "select count(*) from" followed by the given text, so
// callers may append a where clause. Returns -1 when the step yields no row, as for a table that
// no longer exists.
int64_t Count(const std::string& db, const std::string& table) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(h, ("select count(*) from " + table).c_str(), -1, &q, nullptr);
  const int64_t n = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
  sqlite3_finalize(q);
  sqlite3_close(h);
  return n;
}

// Two 2000-row sites in different folders must get byte-identical sources, so the content depends
// only on the row count. The same folder and size reuse the site, and a new size rebuilds it.
TEST(SampleSiteTest, SameSizeSameBytesReusedUntilTheSizeChanges) {
  TempDir a, b;
  // The request is {folder, rows}. The second argument is the client library path written into the
  // settings.
  const SampleSite first = PrepareSampleSite({a.Path() + "site", 2000}, "/lib/standin.so");
  const SampleSite second = PrepareSampleSite({b.Path() + "site", 2000}, "/lib/standin.so");
  EXPECT_TRUE(first.made);
  EXPECT_EQ(ReadWholeFile(first.folder + kSampleSourceFile),
            ReadWholeFile(second.folder + kSampleSourceFile));
  // The catalogue snapshot files and support scripts that every prepared site must contain.
  for (const char* file : {"MigrateTables.vtd", "MigrateTableStructures.vtd", "MigrateTableIndexes.vtd",
                           "MigrateTableRIs.vtd", "MigrateSQLs.vtd", "MigrateSQLInterActives.vtd",
                           "MigrateSupportObjects0Emu.sql", "MigrateSupportObjects6Tmp.sql"})
    EXPECT_TRUE(std::filesystem::exists(first.folder + file)) << file;
  const std::string settings = ReadWholeFile(first.folder + kSampleSettingsFile);
  // Settings lines end in CRLF. The connection string points at the source file inside the site
  // folder.
  EXPECT_THAT(settings, HasSubstr("ClientLibrary=/lib/standin.so\r\n"));
  EXPECT_THAT(settings,
              HasSubstr("ConnectionString=Driver=SQLite3;Database=" + first.folder + kSampleSourceFile));

  // The Oracle database stays while the site is reused, and goes with a site made again.
  WriteFileAtomically(first.OracleDatabase(), "kept");
  // The same folder and 2000 rows: made is false and the marker stays.
  EXPECT_FALSE(PrepareSampleSite({a.Path() + "site", 2000}, "/lib/standin.so").made);
  EXPECT_TRUE(std::filesystem::exists(first.OracleDatabase()));
  // 3000 rows differs from what was built, so the site is made again and the marker is gone.
  EXPECT_TRUE(PrepareSampleSite({a.Path() + "site", 3000}, "/lib/standin.so").made);
  EXPECT_FALSE(std::filesystem::exists(first.OracleDatabase()));
}

// The default shape has 40 tables, whose rows plus tRX_SysNo's must reach at least 200000. A
// 1000-row site is then checked for its planted rows.
TEST(SampleSiteTest, TheDefaultShapeAndThePlantedRows) {
  const std::vector<SampleTable> tables = SampleTables(kDefaultSampleRows);
  EXPECT_EQ(tables.size(), 40u);
  int64_t all = 32760;  // tRX_SysNo's numbers, which Copy Rows generates
  for (const SampleTable& t : tables) all += t.rows;
  EXPECT_GE(all, 200000);
  TempDir dir;
  const SampleSite site = PrepareSampleSite({dir.Path() + "small", 1000}, "");
  const std::string db = site.folder + kSampleSourceFile;
  // One user 2nd.shift. Two colour codes that differ only in letter case. Two move items whose key
  // has no parent in tHE_Move. Both calendar boundary dates. At least one item with a picture.
  EXPECT_EQ(Count(db, "tRX_User where acUserID = '2nd.shift'"), 1);
  EXPECT_EQ(Count(db, "tHE_SetColour where acCode in ('Red', 'RED')"), 2);
  EXPECT_EQ(Count(db, "tHE_MoveItem where acKey not in (select acKey from tHE_Move)"), 2);
  EXPECT_EQ(Count(db, "tHE_Calendar where adDate in ('1753-01-01 00:00:00', '9999-12-31 00:00:00')"), 2);
  EXPECT_GT(Count(db, "tHE_SetItem where abPicture is not null"), 0);
  // The structures catalogue file is read back with eight columns.
  const SnapshotTable structures = ReadSnapshotFile(site.folder + "MigrateTableStructures.vtd");
  EXPECT_EQ(structures.columns.size(), 8u);
}

// Tables beside the sample's own, for rows it does not plant: in the source and the catalogue, with
// a column on one side only where it says so. A row that does not fit leaves the source as it was;
// the site is no longer the sample and is made anew when next asked for.
TEST(SampleSiteTest, AddedTablesJoinTheSourceAndTheCatalogue) {
  TempDir dir;
  const SampleSite site = PrepareSampleSite({dir.Path() + "site", 100}, "");
  const std::string db = site.folder + kSampleSourceFile;
  // The first column has both a source and a catalogue type and is the key of pkEdge. The second
  // has only a source type. The third has only a catalogue type.
  const SampleTable edge{"tEdge",
                         {{"anId", "int", "number", "9", "0", true},
                          {"acSourceOnly", "varchar(5)", "", "", "", false},
                          {"acCatalogueOnly", "", "varchar2", "5", "", false}},
                         {{"pkEdge", "anId", true, true}},
                         {},
                         0};
  // The source's bytes are kept so the refused add can be shown to change nothing, not even by
  // taking the valid first row.
  const std::string before = ReadWholeFile(db);
  try {
    // The second row has one value, but the source has two columns for tEdge, since
    // acCatalogueOnly is not one of them. The whole add is refused.
    AddToSampleSite(site, {{edge, {{int64_t{1}, "a"}, {int64_t{2}}}}});
    ADD_FAILURE() << "a row of one value for two columns was taken";
  } catch (const SampleError& e) {
    EXPECT_THAT(e.what(), HasSubstr("a row of 1 values for the 2 columns of tEdge"));
  }
  EXPECT_TRUE(ReadWholeFile(db) == before);

  // An explicit empty SampleValue fills the second column, so both rows now have two values.
  AddToSampleSite(site, {{edge, {{int64_t{1}, "a"}, {int64_t{2}, SampleValue{}}}}});
  EXPECT_EQ(Count(db, "tEdge where acSourceOnly = 'a'"), 1);
  EXPECT_EQ(Count(db, "tEdge"), 2);
  // The new table is appended as the last row of the tables catalogue.
  EXPECT_EQ(ReadSnapshotFile(site.folder + "MigrateTables.vtd").rows.back(), (Row{"tEdge"}));
  std::vector<Row> structures;
  // Collects tEdge's (position, name) pairs. Only anId at 1 and acCatalogueOnly at 2 appear, so
  // the source-only column is left out and positions stay consecutive.
  for (const Row& r : ReadSnapshotFile(site.folder + "MigrateTableStructures.vtd").rows)
    if (r.at(0).AsString() == "tEdge") structures.push_back(Row{r.at(1).AsString(), r.at(2).AsString()});
  EXPECT_EQ(structures, (std::vector<Row>{{"1", "anId"}, {"2", "acCatalogueOnly"}}));

  // With tables added, the site no longer matches the sample. The same folder and size rebuild it,
  // and tEdge is gone, giving -1.
  EXPECT_TRUE(PrepareSampleSite({dir.Path() + "site", 100}, "").made);
  EXPECT_EQ(Count(db, "tEdge"), -1);
}

}  // namespace
}  // namespace kestrel::sample
