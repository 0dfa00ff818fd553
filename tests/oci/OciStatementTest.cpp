// Statements on the OCI driver: typed columns, binds of every kind, LOBs, arrays with batch
// errors, compilation errors, transactions.
#include <gmock/gmock.h>

#include "OciTestSupport.h"
#include "db/oci/OciDeclarations.h"

namespace kestrel::test {
namespace {

using testing::HasSubstr;

std::vector<Row> All(Connection& conn, const std::string& sql, const std::vector<Variant>& params = {}) {
  auto stmt = conn.Prepare(sql);
  auto rs = stmt->Query(params);
  std::vector<Row> rows;
  Row row;
  while (rs->Next(row)) rows.push_back(row);
  return rows;
}

int64_t Count(Connection& conn, const std::string& table) {
  return All(conn, "select count(*) from " + table).at(0).at(0).AsInteger();
}

TEST_F(OciTest, ColumnsComeTypedAndBindsOfEveryKindRoundTrip) {
  auto conn = driver->Connect(Scott());
  conn->Execute(
      "create table tAll (anSmall NUMBER(9), anMoney NUMBER(12,2), anAny NUMBER, acText VARCHAR2(30), "
      "acCode CHAR(4), adDate DATE, adStamp TIMESTAMP(9), anReal BINARY_DOUBLE, acMemo CLOB, abPic BLOB)");
  const DateTime stamp{2024, 2, 29, 23, 59, 58, 123456789};
  const std::vector<Variant> values{Variant(int64_t{123456789}),
                                    Variant(Decimal{"-1234567890.05"}),
                                    Variant(Decimal{"0.000123456789"}),
                                    Variant("čaj in kava"),
                                    Variant("AB  "),
                                    Variant(DateTime{1999, 12, 31, 8, 30, 0, 0}),
                                    Variant(stamp),
                                    Variant(0.25),
                                    Variant("memo text"),
                                    Variant(Bytes{std::string("\0\x01\xff", 3)})};
  auto insert = conn->Prepare("insert into tAll values (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10)");
  EXPECT_EQ(insert->Execute(values), 1);
  const int liveAfterFirst = OciStandin_LiveObjects();
  EXPECT_EQ(insert->Execute(std::vector<Variant>(values.size())), 1);  // all NULL
  EXPECT_EQ(insert->Execute({Variant(true), Variant(7), Variant(2.5), Variant(42), Variant(""), Variant(),
                             Variant(), Variant(int64_t{3}), Variant(""), Variant(Bytes{})}),
            1);
  EXPECT_EQ(OciStandin_LiveObjects(), liveAfterFirst) << "bind handles reused, not piled up";

  auto stmt = conn->Prepare("select t.*, t.rowid from tAll t where anSmall = :1");
  auto rs = stmt->Query({Variant(123456789)});
  std::vector<FieldType> types;
  for (const ColumnInfo& c : rs->Columns()) types.push_back(c.type);
  EXPECT_EQ(types, (std::vector<FieldType>{FieldType::Integer, FieldType::Decimal, FieldType::Decimal,
                                           FieldType::String, FieldType::FixedChar, FieldType::DateTime,
                                           FieldType::DateTime, FieldType::Float, FieldType::Memo,
                                           FieldType::Blob, FieldType::String}));
  EXPECT_EQ(rs->Columns()[0].name, "ANSMALL");
  EXPECT_EQ(rs->Columns()[1].precision, 12);
  EXPECT_EQ(rs->Columns()[1].scale, 2);
  EXPECT_EQ(rs->Columns()[3].size, 30);
  EXPECT_EQ(rs->Columns()[10].name, "ROWID");
  EXPECT_GT(Record().prefetchRows, 1u);
  Row row;
  ASSERT_TRUE(rs->Next(row));
  EXPECT_EQ(row[0], Variant(int64_t{123456789}));
  EXPECT_EQ(row[1], Variant(Decimal{"-1234567890.05"}));
  EXPECT_EQ(row[2], Variant(Decimal{"0.000123456789"}));
  EXPECT_EQ(row[3], Variant("čaj in kava"));
  EXPECT_EQ(row[4], Variant("AB  "));
  EXPECT_EQ(row[5], Variant(DateTime{1999, 12, 31, 8, 30, 0, 0}));
  EXPECT_EQ(row[6], Variant(stamp));
  EXPECT_EQ(row[7], Variant(0.25));
  EXPECT_EQ(row[8], Variant("memo text"));
  EXPECT_EQ(row[9], Variant(Bytes{std::string("\0\x01\xff", 3)}));
  EXPECT_FALSE(row[10].AsString().empty());
  EXPECT_FALSE(rs->Next(row));
  EXPECT_FALSE(rs->Next(row));

  // The booleans, integers and empty texts.
  row = All(*conn, "select * from tAll where anSmall = 1").at(0);
  EXPECT_EQ(row[1], Variant(Decimal{"7"}));
  EXPECT_EQ(row[2], Variant(Decimal{"2.5"}));
  EXPECT_EQ(row[3], Variant("42"));
  EXPECT_TRUE(row[4].IsNull()) << "Oracle keeps an empty text as NULL";
  EXPECT_EQ(row[7], Variant(3.0));

  row = All(*conn, "select * from tAll where anSmall is null").at(0);
  for (size_t i = 0; i < row.size(); ++i) EXPECT_TRUE(row[i].IsNull()) << "column " << i;
}

TEST_F(OciTest, FiveMegabyteClobAndBlobRoundTripWhole) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tDoc (anId NUMBER(9), acBody CLOB, abData BLOB, acShort VARCHAR2(4000))");
  std::string text;
  while (text.size() < 5 * 1024 * 1024) text += "Vrstica številka " + std::to_string(text.size()) + " – ž\n";
  std::string bytes(3 * 1024 * 1024 + 7, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 256);
  const std::string edge(4000, 'x');  // the longest text bound inline
  conn->Prepare("insert into tDoc values (:1, :2, :3, :4)")
      ->Execute({Variant(1), Variant(text), Variant(Bytes{bytes}), Variant(edge)});
  EXPECT_EQ(OciStandin_LiveTemporaryLobs(), 0) << "temporary LOBs freed after the execute";

  const std::vector<Row> rows =
      All(*conn, "select acBody, abData, acShort from tDoc where anId = :1", {Variant(1)});
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0][0].kind(), Variant::Kind::Text);
  EXPECT_EQ(rows[0][0].text().size(), text.size());
  EXPECT_TRUE(rows[0][0].text() == text);
  EXPECT_TRUE(rows[0][1] == Variant(Bytes{bytes}));
  EXPECT_TRUE(rows[0][2] == Variant(edge));
}

TEST_F(OciTest, AValueThatCannotBeBoundFailsItsOwnRowOnly) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tHalf (acBody CLOB, adWhen DATE)");
  const std::string longText(5000, 'y');  // bound as a temporary LOB before the date fails
  auto insert = conn->Prepare("insert into tHalf values (:1, :2)");
  const auto results = insert->ExecuteBatch({{Variant(longText), Variant(DateTime{2024, 1, 1})},
                                             {Variant(longText), Variant(DateTime{2024, 13, 1})},
                                             {Variant(longText), Variant(DateTime{2023, 2, 29})}});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_FALSE(results[0]);
  ASSERT_TRUE(results[1]);
  EXPECT_THAT(results[1]->what(), HasSubstr("ORA-01843"));
  EXPECT_EQ(results[1]->ParamIndex(), 1);
  ASSERT_TRUE(results[2]);
  EXPECT_THAT(results[2]->what(), HasSubstr("ORA-01839"));
  EXPECT_EQ(Count(*conn, "tHalf"), 1);
  EXPECT_EQ(OciStandin_LiveTemporaryLobs(), 0);
  EXPECT_EQ(Record().lobCache, 1u) << "temporary LOBs are created with caching on";
}

// With the target's types, CLOB and BLOB values bind as data: an array of rows with long values
// is one round trip, a value of several megabytes goes whole, NULLs and texts bind as the column.
TEST_F(OciTest, TargetTypesBindLongValuesDirectly) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tLong (anId NUMBER(9), adWhen DATE, acBody CLOB, abData BLOB)");
  auto insert = conn->Prepare("insert into tLong (anId, adWhen, acBody, abData) values (:1, :2, :3, :4)");
  insert->SetParamTypes({{"ANID", FieldType::Integer, 0, 9},
                         {"ADWHEN", FieldType::DateTime},
                         {"ACBODY", FieldType::Memo},
                         {"ABDATA", FieldType::Blob}});
  std::vector<Row> rows;
  for (int i = 0; i < 100; ++i)
    rows.push_back({Variant(i), Variant(), Variant(std::string(10240, static_cast<char>('a' + i % 26))),
                    Variant(Bytes{std::string(3000, static_cast<char>(i))})});
  rows[7][1] = Variant("2024-02-29 10:11:12");  // text for a DATE column
  const long long before = OciStandin_RoundTrips();
  const auto results = insert->ExecuteBatch(rows);
  EXPECT_EQ(OciStandin_RoundTrips() - before, 1);
  for (const auto& r : results) EXPECT_FALSE(r) << r->what();

  const std::string big(6 << 20, 'M');
  const auto more = insert->ExecuteBatch({{Variant(100), Variant(), Variant("short"), Variant()},
                                          {Variant(101), Variant(), Variant(big), Variant()},
                                          {Variant(102), Variant(), Variant("short"), Variant()}});
  for (const auto& r : more) EXPECT_FALSE(r) << r->what();
  EXPECT_EQ(OciStandin_LiveTemporaryLobs(), 0);
  EXPECT_EQ(All(*conn, "select count(*), count(adWhen), sum(length(acBody)) from tLong"),
            (std::vector<Row>{{Variant(Decimal{"103"}), Variant(Decimal{"1"}),
                               Variant(Decimal{std::to_string(100 * 10240 + (6 << 20) + 10)})}}));
  EXPECT_EQ(All(*conn, "select acBody from tLong where anId = 101").at(0).at(0), Variant(big));
}

// Whether Oracle cuts or rounds a fraction sent to a DATE is not documented: the program cuts it
// itself. The target here keeps nine digits, so what was sent shows.
TEST_F(OciTest, AFractionForADateColumnIsCutBeforeItIsSent) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tWhen (anId NUMBER(9), adWhen TIMESTAMP(9))");
  auto insert = conn->Prepare("insert into tWhen (anId, adWhen) values (:1, :2)");
  const Variant lastMoment(DateTime{2024, 12, 31, 23, 59, 59, 997000000});
  insert->SetParamTypes({{"ANID", FieldType::Integer, 0, 9}, {"ADWHEN", FieldType::DateTime, 7}});  // a DATE
  for (const auto& r : insert->ExecuteBatch({{Variant(1), lastMoment}})) EXPECT_FALSE(r) << r->what();
  insert->SetParamTypes({{"ANID", FieldType::Integer, 0, 9}, {"ADWHEN", FieldType::DateTime, 11, 0, 9}});
  for (const auto& r : insert->ExecuteBatch({{Variant(2), lastMoment}})) EXPECT_FALSE(r) << r->what();
  EXPECT_EQ(All(*conn, "select adWhen from tWhen order by anId"),
            (std::vector<Row>{{Variant(DateTime{2024, 12, 31, 23, 59, 59, 0})}, {lastMoment}}));
}

TEST_F(OciTest, LongBindsMustComeAfterAllOthers) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tOrder (acBody CLOB, anId NUMBER(9))");
  auto insert = conn->Prepare("insert into tOrder (acBody, anId) values (:1, :2)");
  insert->SetParamTypes({{"ACBODY", FieldType::Memo}, {"ANID", FieldType::Integer, 0, 9}});
  try {
    insert->Execute({Variant("text"), Variant(1)});
    FAIL() << "a long bind before a short one passed";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("ORA-24816"));
  }
}

TEST_F(OciTest, BatchErrorModeIsForDmlOnly) {
  auto conn = driver->Connect(Scott());
  conn->Prepare("begin null; end;")->ExecuteBatch({{}, {}});
  EXPECT_FALSE(Record().executeMode & oci::OCI_BATCH_ERRORS);
}

TEST_F(OciTest, ArrayInsertRunsOnceAndReportsEachFailingRowWithItsOwnError) {
  auto conn = driver->Connect(Scott());
  conn->Execute(
      "create table tRow (anId NUMBER(9) primary key, acName VARCHAR2(30) not null, anAmount NUMBER(10,2))");
  std::vector<Row> rows;
  for (int i = 0; i < 1000; ++i)
    rows.push_back(
        {Variant(i), Variant("row " + std::to_string(i)), Variant(Decimal{std::to_string(i) + ".5"})});
  rows[100][0] = Variant(99);  // duplicate key
  rows[500][1] = Variant();    // NULL into NOT NULL
  rows[999][1] = Variant();
  const unsigned executesBefore = Record().executes;

  auto insert = conn->Prepare("insert into tRow values (:1, :2, :3)");
  const auto results = insert->ExecuteBatch(rows);

  EXPECT_EQ(Record().executes - executesBefore, 1u);
  EXPECT_EQ(Record().executeIters, 1000u);
  EXPECT_TRUE(Record().executeMode & oci::OCI_BATCH_ERRORS);
  ASSERT_EQ(results.size(), 1000u);
  std::vector<size_t> failed;
  for (size_t i = 0; i < results.size(); ++i)
    if (results[i]) failed.push_back(i);
  ASSERT_EQ(failed, (std::vector<size_t>{100, 500, 999}));
  EXPECT_THAT(results[100]->what(), HasSubstr("ORA-00001"));
  EXPECT_EQ(results[100]->NativeCode(), 1);
  EXPECT_THAT(results[500]->what(), HasSubstr("ORA-01400"));
  EXPECT_THAT(results[999]->what(), HasSubstr("ORA-01400"));
  EXPECT_EQ(Count(*conn, "tRow"), 997);
  EXPECT_EQ(All(*conn, "select anAmount from tRow where anId = 998").at(0).at(0), Variant(Decimal{"998.5"}));
}

TEST_F(OciTest, AStatementErrorOfAnArrayIsEveryRowsError) {
  auto conn = driver->Connect(Scott());
  const auto results =
      conn->Prepare("insert into tMissing values (:1)")->ExecuteBatch({{Variant(1)}, {Variant(2)}});
  ASSERT_EQ(results.size(), 2u);
  for (const auto& r : results) {
    ASSERT_TRUE(r);
    EXPECT_THAT(r->what(), HasSubstr("ORA-00942"));
  }
}

TEST_F(OciTest, UnitCreatedWithCompilationErrorsIsAnError) {
  auto conn = driver->Connect(Scott());
  EXPECT_NO_THROW(conn->Execute("create or replace procedure pOk is\nbegin\n  null;\nend pOk;"));
  try {
    conn->Execute("create or replace procedure pBad is\nbegin\n  null\n");
    FAIL() << "compilation errors passed as success";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), HasSubstr("ORA-24344"));
    EXPECT_EQ(e.NativeCode(), 24344);
  }
}

TEST_F(OciTest, AutocommitCommitsEachStatementAndOffWaitsForCommitOrRollback) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tTx (anId NUMBER(9))");
  conn->Execute("insert into tTx values (1)");
  EXPECT_TRUE(Record().executeMode & oci::OCI_COMMIT_ON_SUCCESS);

  conn->SetAutoCommit(false);
  conn->Execute("insert into tTx values (2)");
  EXPECT_FALSE(Record().executeMode & oci::OCI_COMMIT_ON_SUCCESS);
  conn->Rollback();
  EXPECT_EQ(Count(*conn, "tTx"), 1);
  conn->Execute("insert into tTx values (3)");
  conn->Commit();
  conn->Execute("insert into tTx values (4)");
  conn.reset();  // closing drops what was not committed
  auto again = driver->Connect(Scott());
  EXPECT_EQ(All(*again, "select anId from tTx order by anId"),
            (std::vector<Row>{{Variant(int64_t{1})}, {Variant(int64_t{3})}}));
}

TEST_F(OciTest, ResultAndStatementMayOutliveTheirConnection) {
  auto conn = driver->Connect(Scott());
  conn->Execute("create table tKeep (anId NUMBER(9))");
  conn->Execute("insert into tKeep values (5)");
  auto stmt = conn->Prepare("select anId from tKeep");
  auto rs = stmt->Query();
  stmt.reset();
  conn.reset();
  Row row;
  ASSERT_TRUE(rs->Next(row));
  EXPECT_EQ(row[0], Variant(int64_t{5}));
}

TEST_F(OciTest, OracleErrorsComeWithTheirCodeAndText) {
  auto conn = driver->Connect(Scott());
  try {
    conn->Execute("select * from tNowhere");
    FAIL();
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), testing::StartsWith("ORA-00942: table or view does not exist"));
    EXPECT_EQ(e.NativeCode(), 942);
  }
}

}  // namespace
}  // namespace kestrel::test
