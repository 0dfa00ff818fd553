#include "tables/CopyRules.h"

#include <string_view>

#include "db/SqlText.h"

namespace kestrel {

std::string CopyDeleteStatement(const std::string& table) {
  return "delete from " + table;
}

std::string CopySourceQuery(const std::string& table) {
  return "select * from " + table;
}

std::string CopyTargetQuery(const std::string& table) {
  return "select T.*,T.RowID from " + table + " T";
}

std::string CopyCountQuery(const std::string& table) {
  return "select count(*) from " + table;
}

std::string CountMismatchMessage(const std::string& table, int64_t rowsRead, int64_t rowsRefused,
                                 int64_t oracleRows) {
  return "Table " + table + ": " + std::to_string(rowsRead) + " rows read, " + std::to_string(rowsRefused) +
         " refused, but " + std::to_string(oracleRows) + " in Oracle (expected " +
         std::to_string(rowsRead - rowsRefused) + ")";
}

int64_t ClampToNineDigits(int64_t value) {
  if (value > 999999999) return 999999999;
  if (value < -999999999) return -999999999;
  return value;
}

bool KeyTakesPlSql(const std::string& acKey) {
  // std::string_view compares through char_traits<char>, which orders as unsigned bytes.
  return std::string_view(acKey).compare("9999999") <= 0;
}

int CopyProgressStep(int recordCount) {
  const int step = recordCount / 50;
  return step < 5 ? 5 : step;
}

std::string RowAssignErrorMessage(const std::string& table, const std::string& column,
                                  const std::string& error) {
  return ColumnErrorMessage(table, column, error);
}

std::string SourceShortMessage(const std::string& table, int64_t sourceRows, int64_t rowsRead) {
  return "Table " + table + ": " + std::to_string(sourceRows) + " rows in SQL Server, but " +
         std::to_string(rowsRead) + " read";
}

}  // namespace kestrel
