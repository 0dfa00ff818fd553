#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/VirtualTable.h"
#include "support/TestContext.h"

namespace kestrel {
namespace {

// Visits the table from its current row and returns "<RecNo>:<values joined by |>" per row.
std::vector<std::string> Visit(VirtualTable& vt) {
  std::vector<std::string> out;
  for (; !vt.Eof(); vt.Next()) {
    std::string line = std::to_string(vt.RecNo()) + ":";
    for (int i = 0; i < vt.FieldCount(); ++i) line += (i ? "|" : "") + vt.Fields(i).AsString();
    out.push_back(line);
  }
  return out;
}

class VirtualTableTest : public testing::Test {
 protected:
  TestContext t;
};

TEST_F(VirtualTableTest, IndexFieldNamesOrderByEveryColumnAndEmptyRestoresStoredOrder) {
  // RefID is numeric (10 after 9), TableName compares byte by byte (upper case before lower,
  // a byte >= 0x80 after ASCII), NULL first.
  t.WriteSnapshot("MigrateTableRIs.vtd", {{"TableName", "RefID", "RefNo"},
                                          {{"tb", 10, 1},
                                           {"tb", 9, 2},
                                           {"tb", 9, 1},
                                           {"ta", 1, 1},
                                           {"Tz", 5, 1},
                                           {"\xc5\xa0x", 1, 1},
                                           {Variant(), 3, 1}}});
  VirtualTable& vt = t.ctx.vtMetaData;
  t.ctx.LoadSnapshot("MigrateTableRIs.vtd");

  vt.SetIndexFieldNames("TableName;RefID;RefNo");
  EXPECT_EQ(Visit(vt), (std::vector<std::string>{"1:|3|1", "2:Tz|5|1", "3:ta|1|1", "4:tb|9|1", "5:tb|9|2",
                                                 "6:tb|10|1", "7:\xc5\xa0x|1|1"}));
  EXPECT_EQ(vt.RecordCount(), 7);

  vt.SetIndexFieldNames("refid");  // names ignore letter case; equal keys keep their stored order
  EXPECT_EQ(Visit(vt).front(), "1:ta|1|1");
  EXPECT_EQ(vt.RecNo(), 7);

  vt.SetIndexFieldNames("");
  EXPECT_EQ(Visit(vt), (std::vector<std::string>{"1:tb|10|1", "2:tb|9|2", "3:tb|9|1", "4:ta|1|1", "5:Tz|5|1",
                                                 "6:\xc5\xa0x|1|1", "7:|3|1"}));

  EXPECT_THROW(vt.SetIndexFieldNames("TableName;Missing"), std::runtime_error);
  EXPECT_EQ(vt.IndexFieldNames(), "");
}

TEST_F(VirtualTableTest, MetaDataDropsItsRowsOnCloseAndRIKeepsThem) {
  VirtualTable& ri = t.ctx.vtRI;
  ri.Open();
  for (const char* pk : {"PK_B", "PK_A"}) {
    ri.Append();
    ri.FieldByName("acPK").SetAsString(pk);
    ri.FieldByName("acConstraint").SetAsString(std::string("FK_TOO_LONG_FOR_THIRTY_CHARACTERS_") + pk);
    ri.Post();
  }
  ri.Close();
  ri.Open();
  ri.SetIndexFieldNames("acPK");
  // Names kept whole: the cascade calls must name the keys as Oracle made them.
  EXPECT_EQ(Visit(ri), (std::vector<std::string>{"1:PK_A|FK_TOO_LONG_FOR_THIRTY_CHARACTERS_PK_A",
                                                 "2:PK_B|FK_TOO_LONG_FOR_THIRTY_CHARACTERS_PK_B"}));

  VirtualTable& meta = t.ctx.vtMetaData;
  t.WriteSnapshot("MigrateTables.vtd", {{"TableName"}, {{"tA"}, {"tB"}}});
  t.ctx.LoadSnapshot("MigrateTables.vtd");
  EXPECT_EQ(meta.RecordCount(), 2);
  meta.Close();
  meta.Open();
  EXPECT_EQ(meta.RecordCount(), 0);
  EXPECT_TRUE(meta.Eof());
  EXPECT_EQ(meta.RecNo(), 0);
}

TEST_F(VirtualTableTest, AppendedRowTakesItsPlaceInTheIndexOrder) {
  VirtualTable vt;
  vt.AddFieldDef("acName", FieldType::String, 3);
  vt.Open();
  vt.SetIndexFieldNames("acName");
  for (const char* name : {"b", "d", "a", "c\xc3\xa9\xc3\xa9"}) {
    vt.Append();
    vt.Fields(0).SetAsString(name);
    vt.Post();
  }
  EXPECT_EQ(vt.Fields(0).AsString(), "c\xc3\xa9\xc3\xa9");  // cut to 3 characters, not bytes
  EXPECT_EQ(vt.RecNo(), 3);
  vt.First();
  EXPECT_EQ(Visit(vt), (std::vector<std::string>{"1:a", "2:b", "3:c\xc3\xa9\xc3\xa9", "4:d"}));
}

TEST_F(VirtualTableTest, SavedTableLoadsBackWithColumnsAndOrder) {
  VirtualTable& meta = t.ctx.vtMetaData;  // opened with its design-time fields
  EXPECT_EQ(meta.FieldCount(), 6);
  meta.Append();
  meta.FieldByName("Kljuc").SetAsString("0100001");
  meta.FieldByName("Poz").SetAsInteger(2);
  meta.Post();
  meta.SaveToFile(t.PathOf("Saved.vtd"));
  meta.Close();

  meta.Open();
  t.ctx.LoadSnapshot("Saved.vtd");
  ASSERT_EQ(meta.RecordCount(), 1);
  EXPECT_EQ(meta.FieldByName("Poz").DataType(), FieldType::SmallInt);
  EXPECT_EQ(meta.FieldByName("Poz").AsInteger(), 2);
  EXPECT_TRUE(meta.FieldByName("Opis").IsNull());
}

}  // namespace
}  // namespace kestrel
