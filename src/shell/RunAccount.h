#pragma once
// The account of a Copy Rows run: for every table, what was read, what reached Oracle, what was
// refused or changed on the way, and whether Oracle's own count agrees. The report is made
// from it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

struct TableAccount {
  // How the table ended, worst first (the report's order).
  enum class Outcome { Mismatch, ContentDiffers, Stopped, Refused, Complete };
  // What the content verification found: every compared value the same (refused rows left out),
  // rowsDiffering rows that differ, or nothing (the setting off, the table stopped, or the check
  // failed: then verifyError says why).
  enum class Content { NotVerified, Verified, Differs };

  std::string name;        // as the table snapshot writes it
  bool generated = false;  // rows made by the step (tRX_SysNo), not read from SQL Server
  int64_t rowsRead = 0;    // source rows handled (or rows generated)
  // Rows that did not reach Oracle: refused on posting, or cancelled because a value could not
  // be set. The message is the first such row's error.
  int64_t rowsRefused = 0;
  std::string firstRefusal;
  int64_t valuesClamped = 0;                   // 32-bit integers cut to nine digits
  std::vector<std::string> sourceOnlyColumns;  // source columns with no Oracle column (dropped)
  std::vector<std::string> targetOnlyColumns;  // Oracle columns with no source column (left unset)
  std::string tableError;                      // the error that stopped the table part, "" if none
  // Oracle's count after the commit; empty when the table was not verified (its Oracle table
  // never opened, or the count failed: then verifyError says why).
  std::optional<int64_t> oracleRows;
  std::string verifyError;
  Content content = Content::NotVerified;
  int64_t rowsDiffering = 0;
  double seconds = 0;

  // Rows that should be in Oracle: read minus refused.
  int64_t RowsWritten() const { return rowsRead - rowsRefused; }
  bool Mismatch() const { return oracleRows.has_value() && *oracleRows != RowsWritten(); }
  Outcome Result() const;
  // Rows read per second; 0 when no time was measured.
  double RowsPerSecond() const { return seconds > 0 ? static_cast<double>(rowsRead) / seconds : 0; }

  // Counts a row that did not reach Oracle, keeping the first message.
  void Refuse(const std::string& message);
};

// The outcome as one word for the report and the CSV: "mismatch", "content differs", "stopped",
// "refused rows", "ok".
const char* OutcomeText(TableAccount::Outcome outcome);
// The report's "Content" column: "verified", "differs (<n> rows)", "not verified".
std::string ContentText(const TableAccount& table);

struct AccountTotals {
  int tables = 0;
  int64_t rowsRead = 0;
  int64_t rowsWritten = 0;
  int64_t rowsRefused = 0;
  int64_t valuesClamped = 0;
  int mismatches = 0;
  int contentDiffers = 0;
  int verified = 0;
  int stopped = 0;
  double seconds = 0;
  double RowsPerSecond() const { return seconds > 0 ? static_cast<double>(rowsRead) / seconds : 0; }
};

class RunAccount {
 public:
  // A new Copy Rows run: the account of an earlier run is dropped.
  void StartRun();
  // Opens the account of the next table; it is the current table until EndTable.
  TableAccount& BeginTable(const std::string& name);
  void EndTable() { current_ = -1; }
  // The table being copied (refused rows are attributed to it), or nullptr between tables.
  TableAccount* Current() { return current_ < 0 ? nullptr : &tables_[static_cast<size_t>(current_)]; }

  bool Ran() const { return ran_; }
  const std::vector<TableAccount>& Tables() const { return tables_; }
  // The tables worst first (mismatches, content differing, stopped, refused rows, complete), each
  // group in the order
  // the step copied them.
  std::vector<const TableAccount*> WorstFirst() const;
  AccountTotals Totals() const;

 private:
  bool ran_ = false;
  std::vector<TableAccount> tables_;
  int current_ = -1;
};

}  // namespace kestrel
