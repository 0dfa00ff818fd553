#pragma once
// The status bar's story as console lines, for a person tailing an unattended run's output.
// Driven by the run log's step records and by the steps' repaints; the steps know nothing of it.
//
//   07:08:09 Copy Rows started
//   07:08:14 Copy Rows tBig: 45000 of 1000000 rows, 9000 rows/s, 0:01:46 left
//   07:09:58 Copy Rows tBig: 1000000 rows in 0:01:49, 9174 rows/s
//   07:10:02 Copy Rows finished in 0:01:53
//
// Table lines come from steps that show PanelDetail (the progress within one table): a table
// starts when PanelObject changes and ends when `pb` moves on, with PanelCount holding its rows
// (or the table's account, see FollowAccount).
// While a table runs, a line at most every `interval` gives pbDet's position of its maximum
// (the source's record count), when it has moved on since the last line.
//
// A step without a table's bar (tables copied over several sessions, indexes, keys) gets a line
// at most every `interval` when its status bar has moved on:
//
//   07:08:14 Copy Rows: 450000 rows, 45%, 90000 rows/s, 0:00:06 left; under way: tBig, tOther
//   07:08:14 Create Indexes: tBig, IX_TBIG_2 (12 of 40)
//
// and a statement that keeps the run waiting on Oracle a line every 10 seconds:
//
//   07:08:24 waiting on Oracle: begin dbms_stats.gather_schema_stats('MIROTEK55'); end;, 10 s

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "shell/RunAccount.h"
#include "shell/RunLog.h"
#include "shell/StatusBar.h"

namespace kestrel {

class ConsoleProgress {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using SteadyClock = std::function<TimePoint()>;

  // Writes to `out`, flushing each line; reads `sb` at each Repainted. `wallClock` gives the
  // time of day at the head of each line.
  ConsoleProgress(std::ostream& out, const StatusBar& sb,
                  std::chrono::milliseconds interval = std::chrono::seconds(5), Clock wallClock = LocalNow,
                  SteadyClock steady = std::chrono::steady_clock::now);

  // A table's own line takes its rows from the table's account here, when there is one (the status
  // bar shows 0 for the generated tRX_SysNo); `account` must outlive this object.
  void FollowAccount(const RunAccount* account) { account_ = account; }
  // A StepStart or StepFinish (RunLog::OnStep).
  void Step(const StepRecord& step);
  // The steps repainted the status bar or pumped messages.
  void Repainted();
  // A table whose copy ran beside others has ended: its line, as Repainted writes it for a table
  // the status bar followed.
  void TableCopied(const std::string& table, long long rows, double seconds);
  // A statement has kept the run waiting `seconds` (Context::OnWaiting).
  void Waiting(const std::string& statement, long long seconds);
  // Text of the run's end (the report's summary), as it stands.
  void Print(const std::string& text) { out_ << text << std::flush; }

 private:
  void Line(const std::string& text);
  void StepProgress(TimePoint now);
  std::ostream& out_;
  const StatusBar& sb_;
  const std::chrono::milliseconds interval_;
  const Clock wallClock_;
  const SteadyClock steady_;
  const RunAccount* account_ = nullptr;
  std::string step_;  // the step under way, "" between steps
  std::string table_;
  bool tableDone_ = true;
  int pbPosition_ = 0;
  long long shownRows_ = 0;  // pbDet's position in the table's last progress line
  TimePoint tableStart_{};
  TimePoint lastLine_{};
  TimePoint stepStart_{};
  TimePoint lastStepLine_{};
  std::string stepShown_;    // the status bar in the step's last line
  long long waitShown_ = 0;  // the seconds in the last waiting line
};

// "h:mm:ss".
std::string Duration(double seconds);

}  // namespace kestrel
