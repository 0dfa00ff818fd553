#include "live/LiveTypes.h"

#include <cmath>
#include <cstdlib>

#include "live/LiveValues.h"

namespace kestrel::live {

const std::vector<LiveType>& LiveTypes() {
  static const std::vector<LiveType> types = {
      {"anId", "int", "1", "number", "10", "0", "1"},
      {"abBit", "bit", "1", "number", "1", "0", "1"},
      {"anTiny", "tinyint", "255", "number", "3", "0", "255"},
      {"anSmall", "smallint", "-32768", "number", "5", "0", "-32768"},
      {"anInt", "int", "123456789", "number", "10", "0", "123456789"},
      {"anBig", "bigint", "9223372036854775807", "number", "19", "0", "9223372036854775807"},
      {"anDec", "decimal(38,10)", "1234567890123456789012345678.0123456789", "number", "38", "10",
       "1234567890123456789012345678.0123456789"},
      {"anNum", "numeric(19,4)", "-123456789012345.6789", "number", "19", "4", "-123456789012345.6789"},
      {"anMoney", "money", "922337203685477.5807", "number", "19", "4", "922337203685477.5807"},
      {"anSMoney", "smallmoney", "-214748.3648", "number", "10", "4", "-214748.3648"},
      {"anReal", "real", "0.1", "number", "38", "10", "0.1"},
      {"anFloat", "float", "0.1", "float", "", "", "0.1", true},
      {"adDate", "date", "'2024-02-29'", "date", "", "", "2024-02-29 00:00:00"},
      {"adTime", "time(7)", "'23:59:59.123456'", "timestamp", "", "", "1899-12-30 23:59:59.123456"},
      {"adDateTime", "datetime", "'9999-12-31T23:59:59.997'", "timestamp", "", "", "9999-12-31 23:59:59.997"},
      {"adDateTime2", "datetime2(7)", "'0001-01-01T00:00:00'", "timestamp", "", "", "0001-01-01 00:00:00"},
      {"adSmall", "smalldatetime", "'2079-06-06T23:59:00'", "date", "", "", "2079-06-06 23:59:00"},
      {"adOffset", "datetimeoffset(7)", "'2026-12-31T23:30:00.5+14:00'", "timestamp", "", "",
       "2026-12-31 09:30:00.5"},
      {"acChar", "char(10)", "'ABCDEFGHIJ'", "char", "10", "", "ABCDEFGHIJ"},
      {"acVarchar", "varchar(50)", "'plain text'", "varchar2", "50", "", "plain text"},
      {"acNChar", "nchar(10)",
       "N'\xC5\xA1\xC4\x8D\xC5\xBE\xC5\xA0\xC4\x8C\xC5\xBD\xE2\x82\xAC"
       "abc'",
       "char", "10", "",
       "\xC5\xA1\xC4\x8D\xC5\xBE\xC5\xA0\xC4\x8C\xC5\xBD\xE2\x82\xAC"
       "abc"},
      {"acNVarchar", "nvarchar(50)",
       "N'Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9D\x84\x9E ok'",
       "varchar2", "50", "",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xF0\x9D\x84\x9E ok"},
      {"acVarMax", "varchar(max)", "REPLICATE(CAST('x' AS varchar(max)), 9000)", "clob", "", "",
       std::string(9000, 'x')},
      {"acText", "text", "'old text'", "clob", "", "", "old text"},
      {"acNText", "ntext", "N'old ntext \xC4\x8D'", "clob", "", "", "old ntext \xC4\x8D"},
      {"abBinary", "binary(8)", "0x0001FF7F80FEFF00", "raw", "8", "", "0001FF7F80FEFF00"},
      {"abVarbin", "varbinary(50)", "0x00", "raw", "50", "", "00"},
      {"abVarMax", "varbinary(max)", "0x0102030405", "blob", "", "", "0102030405"},
      {"abImage", "image", "0xDEADBEEF", "blob", "", "", "DEADBEEF"},
      {"acGuid", "uniqueidentifier", "'6F9619FF-8B86-D011-B42D-00C04FC964FF'", "char", "36", "",
       "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
      {"acXml", "xml", "'<a>b</a>'", "clob", "", "", "<a>b</a>"},
      {"acMemo", "nvarchar(max)", "N'short memo'", "clob", "", "", "short memo"},
  };
  return types;
}

void MakeSqlServerTable(Connection& sqlServer) {
  DropSqlServerTable(sqlServer, kLiveTable);
  std::string create = std::string("CREATE TABLE ") + kLiveTable + " (";
  std::string values, nulls;
  for (const LiveType& t : LiveTypes()) {
    if (&t != &LiveTypes().front()) {
      create += ", ";
      values += ", ";
      nulls += ", ";
    }
    create += std::string(t.column) + " " + t.sqlServerType + " NULL";
    values += t.literal;
    const std::string column = t.column;
    nulls += column == "anId"     ? std::string("2")
             : column == "acMemo" ? "REPLICATE(CAST(N'" + std::string(kMemoPiece) + "' AS nvarchar(max)), " +
                                        std::to_string(kMemoRepeats) + ")"
                                  : std::string("NULL");
  }
  sqlServer.Execute(create + ")");
  sqlServer.Execute(std::string("INSERT INTO ") + kLiveTable + " VALUES (" + values + ")");
  sqlServer.Execute(std::string("INSERT INTO ") + kLiveTable + " VALUES (" + nulls + ")");
}

bool Matches(const LiveType& type, const std::string& actual) {
  if (!type.approximate) return actual == type.expected;
  char* end = nullptr;
  const double a = std::strtod(actual.c_str(), &end);
  if (end == actual.c_str()) return false;
  return std::fabs(a - std::strtod(type.expected.c_str(), nullptr)) <= 1e-15 * std::fabs(a);
}

}  // namespace kestrel::live
