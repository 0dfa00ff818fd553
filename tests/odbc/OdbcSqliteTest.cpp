// The catalogue and source queries as written, on SQLite through its ODBC driver: column names
// as the query writes them, the column types the steps test for, NULL apart from "".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalogue/CatalogueQueries.h"
#include "db/odbc/OdbcDriver.h"
#include "odbc/OdbcEngines.h"
#include "odbc/OdbcTestUtil.h"

namespace kestrel::test {
namespace {

class SqliteCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = MakeOdbcDriver(file_.Template())->Connect({});
    // The catalogue tables with SQL Server's column types.
    for (const char* ddl : {
             "create table T55SifTable (TableName varchar(30), Opis varchar(255))",
             "create table T55SifTableStr (TableName varchar(30), ZapSt int, FieldName varchar(30), "
             "ORADataType varchar(30), ORASize int, ORADec int, ORADefaultValue varchar(100), Required "
             "char(1), "
             "RefID int, RefNo int, RefTable varchar(30), RefField varchar(30), RefCascadeUpdate char(1), "
             "RefCascadeDelete char(1))",
             "create table T55SifTableIndex (TableName varchar(30), ZapSt int, FieldsName varchar(255), "
             "IndexName varchar(30), ixPrimary char(1), ixUnique char(1))",
             "create table T55SifSQL_SP (Naziv varchar(60), Tip char(1), ORAExp text, ORAStatus char(1), "
             "SQLStatus char(1))",
             "create table T55SifRunSQLPost (Kljuc char(7), Poz smallint, Pregled char(1), Vrsta char(1), "
             "Opis varchar(255), acORAExp text, acORAExport2 text, ORAStatus char(1), SQLStatus char(1))",
             "create table T55SifUpgradeSteps (BuildNo int, No int, ORAExp text)",
             "insert into T55SifTable values ('tB', NULL), ('tA', '')",
             "insert into T55SifTableStr values ('tA', 2, 'anNo', 'NUMBER', 10, 0, NULL, 'T', 1, 1, 'tB', "
             "'anId', "
             "'T', ''), ('tA', 1, 'acName', 'VARCHAR2', 30, NULL, '''x''', '', 0, NULL, '', NULL, NULL, "
             "NULL)",
             "insert into T55SifTableIndex values ('tA', 1, 'anNo;acName', 'PK_tA', 'T', 'T')",
             "insert into T55SifSQL_SP values ('pB', 'P', 'begin null; end;', 'T', 'R'), "
             "('pA', 'F', 'x', 'X', 'R')",
             "insert into T55SifRunSQLPost values ('0000001', 3, 'T', 'S', 'Opis ščž', 'select 1', NULL, "
             "'R', 'R')",
             "insert into T55SifUpgradeSteps values (500000, 20, 'line 1' || char(10) || 'line 2')",
         })
      conn_->Execute(ddl);
  }

  std::vector<Row> Run(const std::string& sql, std::vector<std::string>* names,
                       std::vector<FieldType>* types = nullptr) {
    std::vector<ColumnInfo> cols;
    auto rows = ReadAll(*conn_, sql, &cols);
    for (const auto& c : cols) {
      names->push_back(c.name);
      if (types) types->push_back(c.type);
    }
    return rows;
  }

  SqliteFile file_;
  std::unique_ptr<Connection> conn_;
};

TEST_F(SqliteCatalogueTest, CatalogueQueriesRunAsWritten) {
  using ::testing::ElementsAre;
  const auto& q = CatalogueQueries();
  ASSERT_EQ(q.size(), 6u);
  std::vector<std::string> names;
  std::vector<FieldType> types;

  EXPECT_EQ(Run(q[0].text, &names), (std::vector<Row>{{"tA"}, {"tB"}}));
  EXPECT_THAT(names, ElementsAre("TableName"));

  names.clear();
  auto rows = Run(q[1].text, &names, &types);
  EXPECT_THAT(names, ElementsAre("TableName", "ZapSt", "FieldName", "ORADataType", "ORASize", "ORADec",
                                 "ORADefaultValue", "Required"));
  EXPECT_THAT(types,
              ElementsAre(FieldType::String, FieldType::Integer, FieldType::String, FieldType::String,
                          FieldType::Integer, FieldType::Integer, FieldType::String, FieldType::String));
  EXPECT_EQ(rows, (std::vector<Row>{{"tA", 1, "acName", "VARCHAR2", 30, Variant(), "'x'", ""},
                                    {"tA", 2, "anNo", "NUMBER", 10, 0, Variant(), "T"}}));

  names.clear();
  EXPECT_EQ(Run(q[2].text, &names), (std::vector<Row>{{"tA", 1, "anNo,acName", "PK_tA", "T", "T"}}));
  EXPECT_THAT(names, ElementsAre("TableName", "ZapSt", "FieldsName", "IndexName", "ixPrimary", "ixUnique"));

  names.clear();
  EXPECT_EQ(Run(q[3].text, &names), (std::vector<Row>{{"tA", "anNo", 1, 1, "tB", "anId", "T", ""}}));
  EXPECT_THAT(names, ElementsAre("TableName", "FieldName", "RefID", "RefNo", "RefTable", "RefField",
                                 "RefCascadeUpdate", "RefCascadeDelete"));

  // The "--" line is a comment that ends at its line break.
  names.clear();
  types.clear();
  EXPECT_EQ(Run(q[4].text, &names, &types), (std::vector<Row>{{"pB", "P", "begin null; end;"}}));
  EXPECT_THAT(names, ElementsAre("Naziv", "Tip", "ORAExp"));
  EXPECT_EQ(types[2], FieldType::Memo);

  names.clear();
  types.clear();
  EXPECT_EQ(Run(q[5].text, &names, &types),
            (std::vector<Row>{{"0000001", 3, "T", "S", "Opis ščž", "select 1", Variant()}}));
  EXPECT_THAT(types, ElementsAre(FieldType::String, FieldType::SmallInt, FieldType::String, FieldType::String,
                                 FieldType::String, FieldType::Memo, FieldType::Memo));

  names.clear();
  EXPECT_EQ(Run(UpgradeStepQuery(kUpgradeBuildNo, 20), &names), (std::vector<Row>{{"line 1\nline 2"}}));
}

TEST_F(SqliteCatalogueTest, SourceQueriesRunAsWritten) {
  conn_->Execute("create table tRX_User (acUserID varchar(30), anNo int, anBig bigint, acNote text)");
  conn_->Execute(
      "insert into tRX_User values ('zed  ', 1000000000, 5000000000, ''), ('ana', NULL, NULL, NULL)");
  std::vector<std::string> names;
  EXPECT_EQ(Run("select acUserID from tRX_User order by acUserID", &names),
            (std::vector<Row>{{"ana"}, {"zed  "}}));
  names.clear();
  std::vector<FieldType> types;
  EXPECT_EQ(Run("select * from tRX_User", &names, &types),
            (std::vector<Row>{{"zed  ", 1000000000, int64_t{5000000000}, ""},
                              {"ana", Variant(), Variant(), Variant()}}));
  EXPECT_THAT(names, ::testing::ElementsAre("acUserID", "anNo", "anBig", "acNote"));
  EXPECT_THAT(types, ::testing::ElementsAre(FieldType::String, FieldType::Integer, FieldType::LargeInt,
                                            FieldType::Memo));
}

}  // namespace
}  // namespace kestrel::test
