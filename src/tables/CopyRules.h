#pragma once
// Texts and value rules of Copy Rows.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrel {

inline constexpr int kSysNoRows = 32760;
inline constexpr int kSysNoProgressStep = 655;

// "delete from <table>"
std::string CopyDeleteStatement(const std::string& table);
// "select * from <table>", on the source.
std::string CopySourceQuery(const std::string& table);
// "select T.*,T.RowID from <table> T", on the target.
std::string CopyTargetQuery(const std::string& table);

// "select count(*) from <table>", on the target after the table's commit.
std::string CopyCountQuery(const std::string& table);
// The message of the error entry for a table whose Oracle count differs from the rows read minus
// the rows refused.
std::string CountMismatchMessage(const std::string& table, int64_t rowsRead, int64_t rowsRefused,
                                 int64_t oracleRows);
// "Table <table>: <count> rows in SQL Server, but <read> read": a source result that ended early.
std::string SourceShortMessage(const std::string& table, int64_t sourceRows, int64_t rowsRead);

// Texts of a table copied in key ranges. `keys` are the primary key's columns, in order; the
// source takes "?" as its parameter marker.
// "select count(*) from <table> where <k1> is null or <k2> is null ...": rows no range would hold.
std::string CopyKeyNullsQuery(const std::string& table, const std::vector<std::string>& keys);
// The keys that start the second and later ranges, ascending: those of every `rowsPerPart`-th
// row in the key's order, from row rowsPerPart + 1 on.
std::string CopyKeyBoundsQuery(const std::string& table, const std::vector<std::string>& keys,
                               int64_t rowsPerPart);
// The condition of the range from one bound (inclusive; none for the first range) up to the next
// (exclusive; none for the last range). A composite key compares column by column, as T-SQL has
// no row-value comparison: (a,b) >= (x,y) is "((a > ?) or (a = ? and b >= ?))". `order` receives,
// for each marker, 0 or 1 (the lower or the upper bound) and the key column whose value it takes.
std::string CopyRangeCondition(const std::vector<std::string>& keys, bool hasLower, bool hasUpper,
                               std::vector<std::pair<int, size_t>>& order);

// A 32-bit integer value cut to nine digits: above 999999999 gives 999999999, below -999999999
// gives -999999999, anything else is returned unchanged.
int64_t ClampToNineDigits(int64_t value);

// True when the acKey text is at most "9999999" comparing unsigned bytes (a prefix is smaller):
// such rows of tRX_SQLiStep get "PL/SQL" in acSQLExp.
bool KeyTakesPlSql(const std::string& acKey);

// Rows between two progress updates: recordCount / 50, at least 5.
int CopyProgressStep(int recordCount);

// The message of an error entry for a row whose field assignment failed before posting.
std::string RowAssignErrorMessage(const std::string& table, const std::string& column,
                                  const std::string& error);

}  // namespace kestrel
