// The stand-in refuses what Oracle's parser refuses in a CREATE TABLE, and builds keys, indexes
// and foreign keys as Oracle does: over the rows already there (refused with Oracle's error when
// they break it), then enforced on later writes.
#include <gmock/gmock.h>

#include "OciTestSupport.h"

namespace kestrel::test {
namespace {

struct DdlCase {
  const char* sql;
  const char* outcome;
};

void PrintTo(const DdlCase& c, std::ostream* os) {
  *os << c.sql;
}

class StandinCreateTable : public OciTest, public testing::WithParamInterface<DdlCase> {};

TEST_P(StandinCreateTable, RefusesWhatOraclesParserRefuses) {
  auto conn = driver->Connect(Scott());
  EXPECT_EQ(Outcome(*conn, GetParam().sql), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandinCreateTable,
    testing::Values(
        DdlCase{"CREATE TABLE T (A VARCHAR2(10), B NUMBER(19,6), C CHAR(1), D RAW(16), E DATE, F CLOB)", ""},
        DdlCase{"CREATE TABLE T (A VARCHAR2(10), B  DEFAULT ' ')", "ORA-00902: invalid datatype"},
        DdlCase{"CREATE TABLE T (A VARCHAR2(10), B )", "ORA-00902: invalid datatype"},
        DdlCase{"CREATE TABLE T (A NVARCHAR3(10))", "ORA-00902: invalid datatype"},
        DdlCase{"CREATE TABLE T (A VARCHAR2())", "ORA-00907: missing right parenthesis"},
        DdlCase{"CREATE TABLE T (A NUMBER(10,))", "ORA-00907: missing right parenthesis"},
        DdlCase{"CREATE TABLE T (A NUMBER(39,0))",
                "ORA-01727: numeric precision specifier is out of range (1 to 38)"},
        DdlCase{"CREATE TABLE T (A NUMBER(10,128))",
                "ORA-01728: numeric scale specifier is out of range (-84 to 127)"},
        DdlCase{"CREATE TABLE T (A VARCHAR2(4001))", "ORA-00910: specified length too long for its datatype"},
        DdlCase{"CREATE TABLE T (A CHAR(0))", "ORA-01723: zero-length columns are not allowed"},
        DdlCase{"CREATE TABLE T (DATE DATE)", "ORA-00904: \"DATE\": invalid identifier"},
        DdlCase{"CREATE TABLE T (1A NUMBER(5,0))", "ORA-00904: \"1A\": invalid identifier"},
        // 129 bytes: longer than COMPATIBLE 12.2 and later allow.
        DdlCase{"CREATE TABLE T (ACXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX NUMBER(5,0))",
                "ORA-00972: identifier is too long"},
        DdlCase{"CREATE TABLE TABLE (A DATE)", "ORA-00903: invalid table name"}));

class StandinKeys : public OciTest {
 protected:
  void SetUp() override {
    OciTest::SetUp();
    conn = driver->Connect(Scott());
    conn->Execute("CREATE TABLE TP (ACCODE VARCHAR2(10), ANNO NUMBER(5,0))");
    conn->Execute("CREATE TABLE TC (ANID NUMBER(5,0), ACPARENT VARCHAR2(10))");
  }
  void TearDown() override {
    conn.reset();
    OciTest::TearDown();
  }
  void Rows(const std::string& table, const std::vector<Row>& rows) {
    for (const Row& row : rows) conn->Prepare("insert into " + table + " values (:1, :2)")->Execute(row);
  }
  std::unique_ptr<Connection> conn;
};

TEST_F(StandinKeys, APrimaryKeyIsRefusedOverDuplicatesOrNullsAndHoldsForLaterRows) {
  Rows("TP", {{"A", 1}, {"A", 2}});
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TP ADD CONSTRAINT PKP PRIMARY KEY(ACCODE)"),
            "ORA-02437: cannot validate (SCOTT.PKP) - primary key violated");
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TP ADD CONSTRAINT PKP PRIMARY KEY(ACCODE,ANNO)"), "");
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TP ADD CONSTRAINT PKQ PRIMARY KEY(ANNO)"),
            "ORA-02260: table can have only one primary key");
  EXPECT_THAT(Outcome(*conn, "insert into TP values ('A', 1)"),
              testing::StartsWith("ORA-00001: unique constraint"));
  EXPECT_EQ(Outcome(*conn, "insert into TP values ('A', NULL)"),
            "ORA-01400: cannot insert NULL into (\"SCOTT\".\"TP\".\"ANNO\")");

  Rows("TC", {{1, Variant()}});
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TC ADD CONSTRAINT PKC PRIMARY KEY(ACPARENT)"),
            "ORA-01449: column contains NULL values; cannot alter to NOT NULL");
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TC ADD CONSTRAINT PKC PRIMARY KEY(ACNONE)"),
            "ORA-00904: \"ACNONE\": invalid identifier");
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TX ADD CONSTRAINT PKX PRIMARY KEY(A)"),
            "ORA-00942: table or view does not exist");
}

// The case-insensitive index compares as BINARY_CI does, letters beyond ASCII included; a plain
// unique index compares bytes; rows whose entries are all NULL are left out.
TEST_F(StandinKeys, AUniqueIndexIsRefusedOverDuplicatesAsItsEntriesCompare) {
  Rows("TP", {{"abc", 1}, {"ABC", 2}, {Variant(), 3}, {Variant(), 4}, {"\xC4\x8D", 5}});
  EXPECT_EQ(Outcome(*conn, "CREATE UNIQUE INDEX IXB ON TP (ACCODE)"), "");
  EXPECT_EQ(Outcome(*conn, "CREATE UNIQUE INDEX IXCI ON TP (NLSSORT(ACCODE,'NLS_SORT=BINARY_CI'))"),
            "ORA-01452: cannot CREATE UNIQUE INDEX; duplicate keys found");
  EXPECT_EQ(Outcome(*conn, "CREATE INDEX IXCI ON TP (NLSSORT(ACCODE,'NLS_SORT=BINARY_CI'),ANNO)"), "");
  EXPECT_EQ(Outcome(*conn, "CREATE INDEX IXCI ON TP (ANNO)"),
            "ORA-00955: name is already used by an existing object");

  conn->Execute("delete from TP where ACCODE = 'ABC'");
  EXPECT_EQ(Outcome(*conn, "CREATE UNIQUE INDEX IXU ON TP (NLSSORT(ACCODE,'NLS_SORT=BINARY_CI'))"), "");
  EXPECT_THAT(Outcome(*conn, "insert into TP values ('\xC4\x8C', 6)"), testing::StartsWith("ORA-00001"));
  EXPECT_EQ(Outcome(*conn, "insert into TP values (NULL, 7)"), "");
}

// A child row whose key is all there needs a parent row with exactly that key; trailing blanks
// count. The key must be the parent's primary key.
TEST_F(StandinKeys, AForeignKeyIsRefusedOverOrphansAndHoldsForLaterRows) {
  Rows("TP", {{"P1", 1}, {"P2", 2}});
  Rows("TC", {{1, "P1"}, {2, Variant()}, {3, "P2 "}});
  const std::string fk =
      "ALTER TABLE TC ADD CONSTRAINT RTC_1 FOREIGN KEY(ACPARENT) REFERENCES TP(ACCODE) ON DELETE CASCADE "
      "DEFERRABLE INITIALLY IMMEDIATE";
  EXPECT_EQ(Outcome(*conn, fk), "ORA-02270: no matching unique or primary key for this column-list");
  ASSERT_EQ(Outcome(*conn, "ALTER TABLE TP ADD CONSTRAINT PKP PRIMARY KEY(ACCODE)"), "");
  EXPECT_EQ(Outcome(*conn, fk), "ORA-02298: cannot validate (SCOTT.RTC_1) - parent keys not found");

  conn->Execute("update TC set ACPARENT = 'P2' where ANID = 3");
  EXPECT_EQ(Outcome(*conn, fk), "");
  EXPECT_EQ(Outcome(*conn, "insert into TC values (4, 'P9')"),
            "ORA-02291: integrity constraint (SCOTT.RTC_1) violated - parent key not found");
  conn->Execute("delete from TP where ACCODE = 'P2'");  // cascades
  auto rs = conn->Prepare("select count(*) from TC")->Query();
  Row row;
  ASSERT_TRUE(rs->Next(row));
  EXPECT_EQ(row[0].AsInteger(), 2);

  conn->Execute("CREATE TABLE TD (ANID NUMBER(5,0), ACPARENT VARCHAR2(10))");
  conn->Execute("insert into TD values (1, 'P1')");
  ASSERT_EQ(Outcome(*conn, "ALTER TABLE TD ADD CONSTRAINT RTD_1 FOREIGN KEY(ACPARENT) REFERENCES TP(ACCODE)"),
            "");
  EXPECT_EQ(Outcome(*conn, "delete from TP where ACCODE = 'P1'"),
            "ORA-02292: integrity constraint (SCOTT.RTD_1) violated - child record found");
}

// A foreign key disabled holds no more and cascades no more; enabled, it validates the rows again.
// A table that a foreign key references is dropped only with its foreign keys; the dictionary views
// say what there is.
TEST_F(StandinKeys, AForeignKeyDisabledAndEnabledAndATableDroppedUnderOne) {
  Rows("TP", {{"P1", 1}, {"P2", 2}});
  Rows("TC", {{1, "P1"}, {2, "P2"}});
  ASSERT_EQ(Outcome(*conn, "ALTER TABLE TP ADD CONSTRAINT PKP PRIMARY KEY(ACCODE)"), "");
  ASSERT_EQ(Outcome(*conn, "CREATE INDEX IXC ON TC (NLSSORT(ACPARENT, 'NLS_SORT=BINARY_CI'), ANID)"), "");
  ASSERT_EQ(Outcome(*conn, "ALTER TABLE TC ADD CONSTRAINT RTC_1 FOREIGN KEY(ACPARENT) REFERENCES TP(ACCODE) "
                           "ON DELETE CASCADE"),
            "");
  auto count = [&](const std::string& sql) {
    auto rs = conn->Prepare(sql)->Query();
    Row row;
    return rs->Next(row) ? row[0].AsString() : std::string("none");
  };
  EXPECT_EQ(count("select status || ' ' || r_constraint_name || ' ' || delete_rule from user_constraints "
                  "where constraint_name = 'RTC_1'"),
            "ENABLED PKP CASCADE");
  EXPECT_EQ(count("select count(*) from user_ind_columns where index_name = 'IXC'"), "2");
  EXPECT_EQ(count("select column_name from user_ind_columns where index_name = 'IXC' and column_position = 2"),
            "ANID");
  EXPECT_EQ(count("select uniqueness from user_indexes where index_name = 'PKP'"), "UNIQUE");
  EXPECT_EQ(count("select data_type from user_tab_columns where table_name = 'TP' and column_id = 2"), "NUMBER");

  ASSERT_EQ(Outcome(*conn, "alter table TC disable constraint RTC_1"), "");
  EXPECT_EQ(count("select status from user_constraints where constraint_name = 'RTC_1'"), "DISABLED");
  conn->Execute("delete from TP");  // no cascade
  EXPECT_EQ(count("select count(*) from TC"), "2");
  EXPECT_EQ(Outcome(*conn, "alter table TC enable constraint RTC_1"),
            "ORA-02298: cannot validate (SCOTT.RTC_1) - parent keys not found");
  Rows("TP", {{"P1", 1}, {"P2", 2}});
  EXPECT_EQ(Outcome(*conn, "alter table TC enable constraint RTC_1"), "");
  EXPECT_EQ(Outcome(*conn, "insert into TC values (3, 'P9')"),
            "ORA-02291: integrity constraint (SCOTT.RTC_1) violated - parent key not found");

  EXPECT_EQ(Outcome(*conn, "drop table TP"), "ORA-02449: unique/primary keys in table referenced by foreign keys");
  EXPECT_EQ(Outcome(*conn, "drop table TP cascade constraints"), "");
  EXPECT_EQ(count("select count(*) from user_constraints"), "0");
  EXPECT_EQ(Outcome(*conn, "insert into TC values (3, 'P9')"), "");
}

// An index or a key dropped by name leaves the dictionary and stops holding; its name is free again.
TEST_F(StandinKeys, AnIndexAndKeysDroppedByName) {
  Rows("TP", {{"P1", 1}, {"P2", 2}});
  Rows("TC", {{1, "P1"}});
  ASSERT_EQ(Outcome(*conn, "ALTER TABLE TP ADD CONSTRAINT PKP PRIMARY KEY(ACCODE)"), "");
  ASSERT_EQ(Outcome(*conn, "CREATE INDEX IXC ON TC (NLSSORT(ACPARENT, 'NLS_SORT=BINARY_CI'))"), "");
  ASSERT_EQ(Outcome(*conn, "ALTER TABLE TC ADD CONSTRAINT RTC_1 FOREIGN KEY(ACPARENT) REFERENCES TP(ACCODE)"),
            "");
  auto count = [&](const std::string& sql) {
    auto rs = conn->Prepare(sql)->Query();
    Row row;
    return rs->Next(row) ? row[0].AsString() : std::string("none");
  };
  EXPECT_EQ(Outcome(*conn, "drop index IXNONE"), "ORA-01418: specified index does not exist");
  EXPECT_EQ(Outcome(*conn, "alter table TC drop constraint RNONE"),
            "ORA-02443: Cannot drop constraint  - nonexistent constraint");
  EXPECT_EQ(Outcome(*conn, "alter table TP drop constraint PKP"),
            "ORA-02273: this unique/primary key is referenced by some foreign keys");

  EXPECT_EQ(Outcome(*conn, "drop index IXC"), "");
  EXPECT_EQ(count("select count(*) from user_indexes where index_name = 'IXC'"), "0");
  EXPECT_EQ(Outcome(*conn, "CREATE INDEX IXC ON TC (ANID)"), "");
  EXPECT_EQ(count("select column_name from user_ind_columns where index_name = 'IXC'"), "ANID");

  EXPECT_EQ(Outcome(*conn, "alter table TC drop constraint RTC_1"), "");
  EXPECT_EQ(count("select count(*) from user_constraints where constraint_name = 'RTC_1'"), "0");
  EXPECT_EQ(Outcome(*conn, "insert into TC values (2, 'P9')"), "");
  EXPECT_EQ(Outcome(*conn, "alter table TP drop constraint PKP"), "");
  EXPECT_EQ(count("select count(*) from user_constraints"), "0");
  EXPECT_EQ(Outcome(*conn, "insert into TP values ('P1', 3)"), "");
  EXPECT_EQ(Outcome(*conn, "insert into TP values (NULL, 4)"), "");
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TP ADD CONSTRAINT PKP PRIMARY KEY(ANNO)"), "");
  EXPECT_EQ(count("select column_name from user_cons_columns where constraint_name = 'PKP'"), "ANNO");
}

// A dropped table takes its keys along: its foreign key stops holding on the parent that stays,
// and every name is free for the table made again, whose keys are then made and hold anew.
TEST_F(StandinKeys, ADroppedTablesKeysGoWithItAndTheirNamesAreFreeAgain) {
  Rows("TP", {{"P1", 1}});
  Rows("TC", {{1, "P1"}});
  ASSERT_EQ(Outcome(*conn, "ALTER TABLE TP ADD CONSTRAINT PKP PRIMARY KEY(ACCODE)"), "");
  ASSERT_EQ(Outcome(*conn, "ALTER TABLE TC ADD CONSTRAINT PKC PRIMARY KEY(ANID)"), "");
  ASSERT_EQ(Outcome(*conn, "ALTER TABLE TC ADD CONSTRAINT RTC_1 FOREIGN KEY(ACPARENT) REFERENCES TP(ACCODE)"),
            "");
  EXPECT_EQ(Outcome(*conn, "drop table TC"), "");
  EXPECT_EQ(Outcome(*conn, "delete from TP"), "");  // no child left to protect

  conn->Execute("CREATE TABLE TC (ANID NUMBER(5,0), ACPARENT VARCHAR2(10))");
  Rows("TP", {{"P1", 1}});
  Rows("TC", {{1, "P1"}, {1, "P1"}});  // the old key no longer holds
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TC ADD CONSTRAINT PKC PRIMARY KEY(ANID)"),
            "ORA-02437: cannot validate (SCOTT.PKC) - primary key violated");
  conn->Execute("delete from TC");
  Rows("TC", {{1, "P1"}});
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TC ADD CONSTRAINT PKC PRIMARY KEY(ANID)"), "");
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TC ADD CONSTRAINT RTC_1 FOREIGN KEY(ACPARENT) REFERENCES TP(ACCODE)"),
            "");
  EXPECT_EQ(Outcome(*conn, "insert into TC values (2, 'P9')"),
            "ORA-02291: integrity constraint (SCOTT.RTC_1) violated - parent key not found");

  // The parent dropped with its referencing keys: made again, it takes a primary key of the same name.
  EXPECT_EQ(Outcome(*conn, "drop table TP cascade constraints"), "");
  conn->Execute("CREATE TABLE TP (ACCODE VARCHAR2(10), ANNO NUMBER(5,0))");
  EXPECT_EQ(Outcome(*conn, "ALTER TABLE TP ADD CONSTRAINT PKP PRIMARY KEY(ANNO)"), "");
  EXPECT_EQ(Outcome(*conn, "insert into TC values (2, 'P9')"), "");
}

}  // namespace
}  // namespace kestrel::test
