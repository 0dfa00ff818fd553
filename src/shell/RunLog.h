#pragma once
// The run log (FLog): an in-memory list of lines, written to the error-log file at close.

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace kestrel {

using Clock = std::function<std::tm()>;
std::tm LocalNow();

// "dd.mm.yyyy hh:nn:ss"
std::string Timestamp(const std::tm& t);
// "yyyymmddhhnnss"
std::string FileTimestamp(const std::tm& t);

inline constexpr const char* kSeparatorLine = "=====================";
inline constexpr const char* kDashesLine = "---------------------";

// One StepStart/StepFinish pair of the run log, with its wall-clock times.
struct StepRecord {
  std::string label;
  std::tm start{};
  std::tm finish{};
  bool finished = false;
  std::chrono::steady_clock::time_point started{};
  double seconds = 0;  // from StepStart to StepFinish; 0 while unfinished
};

class RunLog {
 public:
  explicit RunLog(Clock clock = LocalNow) : clock_(std::move(clock)) {}

  void LogLine(const std::string& text);
  // LogLine(text), then the separator line.
  void LogBlock(const std::string& text);
  // Separator line, then LogBlock(label + " Start at: " + timestamp).
  void StepStart(const std::string& label);
  // Separator line, then LogBlock(label + " Finish at: " + timestamp).
  void StepFinish(const std::string& label);
  void StartBanner() { StepStart("Kestrel Process"); }
  void FinishBanner() { StepFinish("Kestrel"); }
  // Separator, statement (or query text), dashes, message, separator. Counts as a failure.
  void ErrorEntry(const std::string& statement, const std::string& message);
  // An error that stopped the work of a handler (shown in the error box, or where nobody watches,
  // on standard error): the line "Error: " + text. Counts as a failure; kept for the report.
  void Error(const std::string& text);
  // The texts of every Error so far, in order.
  const std::vector<std::string>& Errors() const { return errors_; }
  // Counts a failure that was logged in another form (a table's error line, a connection
  // failure line, a failed upgrade-step export).
  void CountFailure() { ++failures_; }
  // Error entries and other failures logged so far.
  int Failures() const { return failures_; }

  // Called with every line as it is appended (the run's journal, the console).
  std::function<void(const std::string& line)> OnLine;
  // Called after StepStart and after StepFinish, with the step's record.
  std::function<void(const StepRecord& step)> OnStep;
  // Every step started so far, in order.
  const std::vector<StepRecord>& Steps() const { return steps_; }

  bool Empty() const { return lines_.empty(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  std::tm Now() const { return clock_(); }

 private:
  Clock clock_;
  std::vector<std::string> lines_;
  std::vector<StepRecord> steps_;
  std::vector<std::string> errors_;
  int failures_ = 0;
};

}  // namespace kestrel
