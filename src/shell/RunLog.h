#pragma once
// The run log (FLog): the run's lines, written to the error-log file at close. The lines are kept
// in a LineStore: in memory unless one is given (the program gives its journal, a file, so that
// the memory a run takes does not grow with the entries it logs).

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileIO.h"

namespace kestrel {

using Clock = std::function<std::tm()>;
std::tm LocalNow();

// "dd.mm.yyyy hh:nn:ss"
std::string Timestamp(const std::tm& t);
// "yyyymmddhhnnss"
std::string FileTimestamp(const std::tm& t);

inline constexpr const char* kSeparatorLine = "=====================";
inline constexpr const char* kDashesLine = "---------------------";
// The labels of the start and finish banners' steps.
inline constexpr const char* kStartBannerLabel = "Kestrel Process";
inline constexpr const char* kFinishBannerLabel = "Kestrel";

// One StepStart/StepFinish pair of the run log, with its wall-clock times.
struct StepRecord {
  std::string label;
  std::tm start{};
  std::tm finish{};
  bool finished = false;
  std::chrono::steady_clock::time_point started{};
  double seconds = 0;  // from StepStart to StepFinish; 0 while unfinished
  bool framed = true;  // the run log holds its Start and Finish lines
  int failures = 0;    // failures counted while it was the step under way
  std::string firstFailure;  // the first one's message
};

// Where the run log's lines are kept.
class LineStore {
 public:
  virtual ~LineStore() = default;
  // Keeps the line; cannot fail short of losing the line's store altogether.
  virtual void Append(const std::string& line) = 0;
  // Gives every line kept, in order, each ended by CR LF (the error-log file's text), in pieces.
  virtual void ReadText(const TextSink& sink) = 0;
};

class RunLog {
 public:
  explicit RunLog(Clock clock = LocalNow) : clock_(std::move(clock)) {}
  ~RunLog();

  // Keeps the lines in `store` from now on (the lines so far are moved there); nullptr keeps them
  // in memory again. The store must outlive the run log or be replaced first.
  void KeepLinesIn(LineStore* store);
  // Lets go of the store, which is about to go, without reading its lines back: the run log is
  // empty afterwards.
  void LetGoOfStore();

  void LogLine(const std::string& text);
  // LogLine(text), then the separator line.
  void LogBlock(const std::string& text);
  // Separator line, then LogBlock(label + " Start at: " + timestamp).
  void StepStart(const std::string& label);
  // Separator line, then LogBlock(label + " Finish at: " + timestamp).
  void StepFinish(const std::string& label);
  // A step whose work the run log does not frame with lines (Connect, Create, Validation, the client
  // settings and launch): recorded for the report and OnStep all the same.
  void UnframedStepStart(const std::string& label);
  void UnframedStepFinish(const std::string& label);
  void StartBanner() { StepStart(kStartBannerLabel); }
  void FinishBanner() { StepFinish(kFinishBannerLabel); }
  // Separator, statement (or query text), dashes, message, `detail` when not empty (one line that
  // names what failed, a refused row say), separator. Counts as a failure.
  void ErrorEntry(const std::string& statement, const std::string& message, const std::string& detail = "");
  // An error that stopped the work of a handler (shown in the error box, or where nobody watches,
  // on standard error): the line "Error: " + text. Counts as a failure; kept for the report.
  void Error(const std::string& text);
  // The texts of every Error so far, in order.
  const std::vector<std::string>& Errors() const { return errors_; }
  // Counts a failure that was logged in another form (a table's error line, a connection
  // failure line, a failed upgrade-step export); `message` is what the report shows of it.
  void CountFailure(const std::string& message);
  // Error entries and other failures logged so far. Each is counted also on the step under way
  // (the latest, while unfinished), or, outside every step, on the start banner's record.
  int Failures() const { return failures_; }

  // Called with every line as it is appended (the run's journal, the console).
  std::function<void(const std::string& line)> OnLine;
  // Called after StepStart and after StepFinish, with the step's record.
  std::function<void(const StepRecord& step)> OnStep;
  // Every step started so far, in order.
  const std::vector<StepRecord>& Steps() const { return steps_; }

  bool Empty() const { return count_ == 0; }
  // Lines logged so far.
  size_t Count() const { return count_; }
  // The error-log file's text: every line, each ended by CR LF, in pieces.
  void ReadText(const TextSink& sink) const;
  // Every line, read back from the store: for small logs (tests, a window's view). From a store
  // other than memory, a line that holds a CR LF of its own comes back as two lines.
  std::vector<std::string> Lines() const;
  std::tm Now() const { return clock_(); }

 private:
  void Start(const std::string& label, bool framed);
  void Finish(const std::string& label, const std::tm& now);
  void Count(const std::string& message);
  Clock clock_;
  LineStore* store_ = nullptr;
  std::vector<std::string> memory_;  // the lines while no store is given
  size_t count_ = 0;
  std::vector<StepRecord> steps_;
  std::vector<std::string> errors_;
  int failures_ = 0;
};

}  // namespace kestrel
