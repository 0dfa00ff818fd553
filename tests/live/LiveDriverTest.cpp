// The drivers against a real SQL Server and a real Oracle (see LiveServers.h); skipped when the
// servers are not named.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "live/LiveServers.h"
#include "live/LiveTypes.h"
#include "live/LiveValues.h"

namespace kestrel::live {
namespace {

std::vector<Row> ReadAll(Connection& c, const std::string& sql, std::vector<ColumnInfo>* columns = nullptr) {
  auto stmt = c.Prepare(sql);
  auto rs = stmt->Query();
  if (columns) *columns = rs->Columns();
  std::vector<Row> rows;
  for (Row r; rs->Next(r);) rows.push_back(r);
  return rows;
}

// Every type arrives as the value written, in its own form: time on the zero date, datetimeoffset
// in UTC, real as its shortest digits, and the 10 MB memo whole.
TEST(LiveSqlServerTest, EveryTypeArrivesAsWritten) {
  KESTREL_LIVE_SQLSERVER_OR_SKIP(server);
  auto c = ConnectSqlServer(server);
  MakeSqlServerTable(*c);
  std::vector<ColumnInfo> columns;
  auto rows = ReadAll(*c, std::string("SELECT * FROM ") + kLiveTable + " ORDER BY anId", &columns);
  DropSqlServerTable(*c, kLiveTable);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(columns.size(), LiveTypes().size());
  for (size_t i = 0; i < columns.size(); ++i) {
    const LiveType& t = LiveTypes()[i];
    const std::string actual = Plain(rows[0][i]);
    EXPECT_TRUE(Matches(t, actual)) << t.sqlServerType << ": " << actual.substr(0, 100);
    const std::string column = t.column;
    if (column == "acMemo") {
      EXPECT_TRUE(rows[1][i].text() == TenMegabyteMemo())
          << "memo of " << rows[1][i].text().size() << " bytes";
    } else if (column != "anId") {
      EXPECT_TRUE(rows[1][i].IsNull()) << t.sqlServerType;
    }
  }
  EXPECT_EQ(columns[13].type, FieldType::DateTime);  // time
  EXPECT_EQ(columns[17].type, FieldType::DateTime);  // datetimeoffset
  EXPECT_EQ(columns[10].type, FieldType::Decimal);   // real
}

// An array whose third row is refused: that row carries Oracle's message, the others are in.
TEST(LiveOracleTest, RefusedRowOfAnArrayIsNamed) {
  KESTREL_LIVE_ORACLE_OR_SKIP(oracle);
  auto c = ConnectOracle(oracle);
  ScratchSchema schema(*c, "KESTREL_LIVE_ARRAY", "Kl1ve_Array");
  c->Execute("CREATE TABLE KESTREL_LIVE_ARRAY.TARRAY (ID NUMBER(10) NOT NULL, S VARCHAR2(10) NOT NULL)");
  std::vector<Row> rows;
  for (int i = 1; i <= 2000; ++i)
    rows.push_back({i, i == 3 || i == 1500 ? Variant() : Variant("r" + std::to_string(i))});
  auto result = c->Prepare("INSERT INTO KESTREL_LIVE_ARRAY.TARRAY VALUES (:1, :2)")->ExecuteBatch(rows);
  ASSERT_EQ(result.size(), rows.size());
  std::vector<size_t> refused;
  for (size_t i = 0; i < result.size(); ++i)
    if (result[i]) {
      refused.push_back(i + 1);
      EXPECT_THAT(result[i]->what(), ::testing::HasSubstr("ORA-01400"));
    }
  EXPECT_THAT(refused, ::testing::ElementsAre(3, 1500));
  EXPECT_EQ(Plain(ReadAll(*c, "SELECT COUNT(*) FROM KESTREL_LIVE_ARRAY.TARRAY")[0][0]), "1998");
}

// A PL/SQL unit that the server creates with compilation errors throws (ORA-24344).
TEST(LiveOracleTest, PlSqlUnitWithCompilationErrorsThrows) {
  KESTREL_LIVE_ORACLE_OR_SKIP(oracle);
  auto c = ConnectOracle(oracle);
  ScratchSchema schema(*c, "KESTREL_LIVE_PLSQL", "Kl1ve_Plsql");
  try {
    c->Execute("CREATE OR REPLACE PROCEDURE KESTREL_LIVE_PLSQL.PBROKEN AS BEGIN no_such_thing; END;");
    FAIL() << "no error";
  } catch (const DatabaseError& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("ORA-24344"));
  }
}

// The wizard's default account logs on as SYSDBA.
TEST(LiveOracleTest, SysLogsOnAsSysdba) {
  KESTREL_LIVE_ORACLE_OR_SKIP(oracle);
  if (!oracle.sysdba()) GTEST_SKIP() << "KESTREL_LIVE_ORACLE does not log on as sys";
  auto c = ConnectOracle(oracle);
  EXPECT_EQ(Plain(ReadAll(*c, "SELECT SYS_CONTEXT('USERENV', 'ISDBA') FROM DUAL")[0][0]), "TRUE");
}

}  // namespace
}  // namespace kestrel::live
