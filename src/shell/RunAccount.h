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
  enum class Outcome { Mismatch, Stopped, Refused, Complete };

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
  double seconds = 0;
  int runs = 1;  // Copy Rows runs of this program run that copied the table; the latest is shown

  // Rows that should be in Oracle: read minus refused.
  int64_t RowsWritten() const { return rowsRead - rowsRefused; }
  bool Mismatch() const { return oracleRows.has_value() && *oracleRows != RowsWritten(); }
  Outcome Result() const;
  // Rows read per second; 0 when no time was measured.
  double RowsPerSecond() const { return seconds > 0 ? static_cast<double>(rowsRead) / seconds : 0; }

  // Counts a row that did not reach Oracle, keeping the first message.
  void Refuse(const std::string& message);
};

// The outcome as one word for the report and the CSV: "mismatch", "stopped", "refused rows", "ok".
const char* OutcomeText(TableAccount::Outcome outcome);

struct AccountTotals {
  int tables = 0;
  int64_t rowsRead = 0;
  int64_t rowsWritten = 0;
  int64_t rowsRefused = 0;
  int64_t valuesClamped = 0;
  int mismatches = 0;
  int stopped = 0;
  int64_t oracleRows = 0;  // the sum of the verified tables' counts
  int verified = 0;        // tables with a count in Oracle
  double seconds = 0;
  double RowsPerSecond() const { return seconds > 0 ? static_cast<double>(rowsRead) / seconds : 0; }
};

class RunAccount {
 public:
  // A new Copy Rows run. The tables of earlier runs stay; a table copied again takes its new
  // account in its old place.
  void StartRun();
  // Opens the account of the next table; it is the current table until EndTable. A table of the
  // same name accounted for before is replaced, its runs counted on.
  TableAccount& BeginTable(const std::string& name);
  void EndTable() { current_ = -1; }
  // The table being copied (refused rows are attributed to it), or nullptr between tables.
  TableAccount* Current() { return current_ < 0 ? nullptr : &tables_[static_cast<size_t>(current_)]; }

  bool Ran() const { return runs_ > 0; }
  // Copy Rows runs so far.
  int Runs() const { return runs_; }
  // BeginTable calls so far: changes whenever a table's account is opened.
  int Began() const { return began_; }
  const std::vector<TableAccount>& Tables() const { return tables_; }
  // The tables worst first (mismatches, stopped, refused rows, complete), each group in the order
  // the step copied them.
  std::vector<const TableAccount*> WorstFirst() const;
  AccountTotals Totals() const;

 private:
  int runs_ = 0;
  int began_ = 0;
  std::vector<TableAccount> tables_;
  int current_ = -1;
};

}  // namespace kestrel
