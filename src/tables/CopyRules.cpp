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

namespace {
std::string JoinKeys(const std::vector<std::string>& keys) {
  std::string out;
  for (size_t i = 0; i < keys.size(); ++i) out += (i ? "," : "") + keys[i];
  return out;
}

// The key at or after (`op` ">=") or before ("<") one bound, column by column.
std::string KeyCompare(const std::vector<std::string>& keys, const char* op, int bound,
                       std::vector<std::pair<int, size_t>>& order) {
  const std::string strict = op[0] == '<' ? "<" : ">";
  std::string out = "(";
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += " or ";
    out += "(";
    for (size_t j = 0; j < i; ++j) {
      out += keys[j] + " = ? and ";
      order.emplace_back(bound, j);
    }
    out += keys[i] + " " + (i + 1 == keys.size() ? std::string(op) : strict) + " ?)";
    order.emplace_back(bound, i);
  }
  return out + ")";
}
}  // namespace

std::string CopyKeyNullsQuery(const std::string& table, const std::vector<std::string>& keys) {
  std::string out = "select count(*) from " + table + " where ";
  for (size_t i = 0; i < keys.size(); ++i) out += (i ? " or " : "") + keys[i] + " is null";
  return out;
}

std::string CopyKeyBoundsQuery(const std::string& table, const std::vector<std::string>& keys,
                               int64_t rowsPerPart) {
  const std::string list = JoinKeys(keys);
  return "select " + list + " from (select " + list + ",row_number() over (order by " + list +
         ") as KestrelRowNo from " + table + ") q where KestrelRowNo > 1 and (KestrelRowNo - 1) % " +
         std::to_string(rowsPerPart) + " = 0 order by KestrelRowNo";
}

std::string CopyRangeCondition(const std::vector<std::string>& keys, bool hasLower, bool hasUpper,
                               std::vector<std::pair<int, size_t>>& order) {
  order.clear();
  std::string out;
  if (hasLower) out = KeyCompare(keys, ">=", 0, order);
  if (hasUpper) out += (hasLower ? " and " : "") + KeyCompare(keys, "<", 1, order);
  return out;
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
