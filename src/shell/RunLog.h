#pragma once
// The run log (FLog): an in-memory list of lines, written to the error-log file at close.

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

class RunLog {
 public:
  explicit RunLog(Clock clock = LocalNow) : clock_(std::move(clock)) {}

  void LogLine(const std::string& text) { lines_.push_back(text); }
  // LogLine(text), then the separator line.
  void LogBlock(const std::string& text);
  // Separator line, then LogBlock(label + " Start at: " + timestamp).
  void StepStart(const std::string& label);
  // Separator line, then LogBlock(label + " Finish at: " + timestamp).
  void StepFinish(const std::string& label);
  void StartBanner() { StepStart("Kestrel Process"); }
  void FinishBanner() { StepFinish("Kestrel"); }
  // Separator, statement (or query text), dashes, message, separator.
  void ErrorEntry(const std::string& statement, const std::string& message);

  bool Empty() const { return lines_.empty(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  std::tm Now() const { return clock_(); }

 private:
  Clock clock_;
  std::vector<std::string> lines_;
};

}  // namespace kestrel
