#pragma once
// The account of a Copy Rows run: for every table, what was read, what reached Oracle, what was
// refused or changed on the way, and whether Oracle's own count agrees. The report is made
// from it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

struct TableAccount {
  // How the table ended, worst first (the report's order).
  enum class Outcome { Mismatch, ContentDiffers, Stopped, Refused, Complete, DoneEarlier };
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
  // Rows sent in arrays that failed as a whole (the driver could not tell which of them went in),
  // until Oracle's count settles them; the first such array's error.
  int64_t rowsUnsettled = 0;
  std::string unsettledError;
  // The columns that name a refused row in the run log: the primary key, or the first three.
  std::vector<std::string> rowKey;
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
  // The source's own count of the table, asked before reading it; empty when not asked.
  std::optional<int64_t> sourceRows;
  // Copied whole by the run this one resumed: not copied again, its counts are the recorded ones.
  bool doneEarlier = false;
  double seconds = 0;
  int runs = 1;  // Copy Rows runs of this program run that copied the table; the latest is shown

  // Rows that should be in Oracle: read minus refused (and minus rows not yet settled).
  int64_t RowsWritten() const { return rowsRead - rowsRefused - rowsUnsettled; }
  // Fewer (or more) rows read than the source counted: a result that ended early without an error.
  bool SourceShort() const { return sourceRows.has_value() && *sourceRows != rowsRead; }
  // Only a settled account can disagree with Oracle. A table done earlier holds its recorded rows
  // at least: a later step may add to them (ORA InterActives writes tRX_SQLiStep).
  bool Mismatch() const {
    if (doneEarlier) return oracleRows.has_value() && *oracleRows < RowsWritten();
    return (oracleRows.has_value() && rowsUnsettled == 0 && *oracleRows != RowsWritten()) || SourceShort();
  }
  // The table counts as done for a resume: copied, committed and verified, with no refused row.
  // Every check of a table's content must be able to make this false.
  bool Whole() const {
    return tableError.empty() && verifyError.empty() && rowsRefused == 0 && rowsUnsettled == 0 &&
           oracleRows.has_value() && !Mismatch() &&
           content != Content::Differs;
  }
  Outcome Result() const;
  // Rows read per second; 0 when no time was measured.
  double RowsPerSecond() const { return seconds > 0 ? static_cast<double>(rowsRead) / seconds : 0; }

  // Counts a row that did not reach Oracle, keeping the first message.
  void Refuse(const std::string& message);
  // Counts `rows` of an array that failed as a whole with `message`.
  void Unsettle(int64_t rows, const std::string& message);
  // Settles the unsettled rows with Oracle's count of the committed table (empty when it could not
  // be had): the rows it lacks were refused with the array's error. When the count cannot tell
  // (it is missing, or no split of the unsettled rows explains it) the table stops with the
  // array's error and the number of rows not accounted for.
  void Settle(std::optional<int64_t> oracleCount);
};

// The outcome as one word for the report and the CSV: "mismatch", "content differs", "stopped",
// "refused rows", "ok", "done earlier".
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
  int contentVerified = 0;  // tables whose content matched their source
  int stopped = 0;
  int64_t oracleRows = 0;  // the sum of the verified tables' counts
  int verified = 0;        // tables with a count in Oracle
  // The wall time of the Copy Rows runs, not the sum of the tables' seconds: tables copied side
  // by side on several sessions overlap.
  double seconds = 0;
  int64_t rowsReadNow = 0;  // of rowsRead, the rows this run read (not those of tables done earlier)
  double RowsPerSecond() const { return seconds > 0 ? static_cast<double>(rowsReadNow) / seconds : 0; }
};

class RunAccount {
 public:
  // A new Copy Rows run, its wall time counted from here. The tables of earlier runs stay; a table
  // copied again takes its new account in its old place.
  void StartRun();
  // The end of the run's wall time. Until then it is counted up to the last EndTable.
  void EndRun();
  // Opens the account of the next table; it is the current table until EndTable. A table of the
  // same name accounted for before is replaced, its runs counted on.
  TableAccount& BeginTable(const std::string& name);
  void EndTable();
  // The table being copied (refused rows are attributed to it), or nullptr between tables.
  TableAccount* Current() { return current_ < 0 ? nullptr : &tables_[static_cast<size_t>(current_)]; }

  bool Ran() const { return runs_ > 0; }
  // Copy Rows runs so far.
  int Runs() const { return runs_; }
  // BeginTable calls so far: changes whenever a table's account is opened.
  int Began() const { return began_; }
  const std::vector<TableAccount>& Tables() const { return tables_; }
  // The tables worst first (mismatches, content differing, stopped, refused rows, complete), each
  // group in the order
  // the step copied them.
  std::vector<const TableAccount*> WorstFirst() const;
  AccountTotals Totals() const;

  // Called after StartRun, BeginTable, the EndTable of a current table and EndRun: the moments a
  // copy kept for another thread must follow.
  std::function<void()> OnTableChange;
  // The clock of the runs' wall time.
  std::function<std::chrono::steady_clock::time_point()> Clock = [] {
    return std::chrono::steady_clock::now();
  };
  // Brings this copy up to date with `from`, copying only what can have changed since the last
  // call (the last table it holds and the tables added since), or everything after a new run.
  // OnTableChange is not copied.
  void SyncFrom(const RunAccount& from);

 private:
  int runs_ = 0;   // StartRun calls so far
  int began_ = 0;  // BeginTable calls so far
  std::vector<TableAccount> tables_;
  int current_ = -1;
  // Wall time: of the runs before the current one, and of all runs up to the last mark.
  double secondsBefore_ = 0;
  double seconds_ = 0;
  std::chrono::steady_clock::time_point runStart_;
  bool runOpen_ = false;
  void MarkTime();
};

}  // namespace kestrel
