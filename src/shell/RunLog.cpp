/*
 * Keeps the run log's lines and the record of its steps. Every line goes through LogLine, which
 * sends it to the given LineStore or to the in-memory vector and then counts it and calls OnLine.
 * Start and Finish keep one StepRecord per step, and a finish is matched to the latest unfinished
 * step of the same label. Count charges each failure to the step under way, or else to the start
 * banner's record. KeepLinesIn moves the lines already logged whenever the store changes, so no
 * line is left behind in the old place.
 */
#include "shell/RunLog.h"

#include <fmt/format.h>

#include "base/Machine.h"

namespace kestrel {

std::tm LocalNow() {
  return LocalTime(std::time(nullptr));
}

std::string Timestamp(const std::tm& t) {
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and +1900; the fields are zero-padded
  // to fixed widths.
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}:{:02}", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                     t.tm_hour, t.tm_min, t.tm_sec);
}

std::string FileTimestamp(const std::tm& t) {
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                     t.tm_min, t.tm_sec);
}

RunLog::~RunLog() = default;

void RunLog::KeepLinesIn(LineStore* store) {
  // Moving to the same store would append every line into it a second time.
  if (store == store_) return;
  std::vector<std::string> moved;
  if (store_ == nullptr) {
    moved.swap(memory_);
  } else if (count_ > 0) {
    // Lines held in another store are read back only when some line was logged; that read splits
    // on CR LF.
    moved = Lines();
  }
  // The new store is set before the replay, so the moved lines land in it; they go through Append
  // rather than LogLine, so count_ and OnLine are not touched twice.
  store_ = store;
  for (const std::string& line : moved) {
    if (store_)
      store_->Append(line);
    else
      memory_.push_back(line);
  }
}

void RunLog::LetGoOfStore() {
  store_ = nullptr;
  memory_.clear();
  // count_ is reset with the store, so Empty() holds afterwards.
  count_ = 0;
}

void RunLog::LogLine(const std::string& text) {
  if (store_)
    store_->Append(text);
  else
    memory_.push_back(text);
  ++count_;
  if (OnLine) OnLine(text);
}

void RunLog::ReadText(const TextSink& sink) const {
  if (store_) {
    store_->ReadText(sink);
    return;
  }
  for (const std::string& line : memory_) {
    sink(line);
    // Lines in memory carry no CR LF of their own, so it is added here to give the same text a
    // store gives.
    sink("\r\n");
  }
}

std::vector<std::string> RunLog::Lines() const {
  if (!store_) return memory_;
  std::string text;
  store_->ReadText([&text](std::string_view piece) { text.append(piece); });
  std::vector<std::string> lines;
  size_t pos = 0;
  // Any text after the last CR LF is dropped; "a\r\nb\r\n" gives "a" and "b".
  for (size_t end; (end = text.find("\r\n", pos)) != std::string::npos; pos = end + 2)
    lines.push_back(text.substr(pos, end - pos));
  return lines;
}

void RunLog::LogBlock(const std::string& text) {
  LogLine(text);
  LogLine(kSeparatorLine);
}

void RunLog::Start(const std::string& label, bool framed) {
  StepRecord step;
  step.label = label;
  step.start = Now();
  // start is the clock's wall time for the report; started is the steady clock, so the seconds
  // ignore changes to the wall clock.
  step.started = std::chrono::steady_clock::now();
  step.framed = framed;
  if (framed) {
    LogLine(kSeparatorLine);
    LogBlock(label + " Start at: " + Timestamp(step.start));
  }
  steps_.push_back(std::move(step));
  // The reference handed to OnStep is valid only until the next step is pushed.
  if (OnStep) OnStep(steps_.back());
}

void RunLog::Finish(const std::string& label, const std::tm& now) {
  // The latest unfinished step of that label; a finish without a start (the finish banner) is
  // recorded on its own.
  StepRecord* step = nullptr;
  // Searching from the back finds the latest match; with two unfinished steps of one label, the
  // earlier one stays open.
  for (auto it = steps_.rbegin(); it != steps_.rend() && step == nullptr; ++it)
    if (!it->finished && it->label == label) step = &*it;
  // A finish with no start gets a record that starts now, so its seconds come out close to 0.
  if (step == nullptr) {
    StepRecord alone;
    alone.label = label;
    alone.start = now;
    alone.started = std::chrono::steady_clock::now();
    steps_.push_back(std::move(alone));
    step = &steps_.back();
  }
  step->finish = now;
  step->finished = true;
  step->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - step->started).count();
  if (OnStep) OnStep(*step);
}

void RunLog::StepStart(const std::string& label) {
  Start(label, true);
}

void RunLog::StepFinish(const std::string& label) {
  // now is taken once, so the Finish line and the record show the same time.
  const std::tm now = Now();
  LogLine(kSeparatorLine);
  LogBlock(label + " Finish at: " + Timestamp(now));
  Finish(label, now);
}

void RunLog::UnframedStepStart(const std::string& label) {
  Start(label, false);
}

void RunLog::UnframedStepFinish(const std::string& label) {
  Finish(label, Now());
}

void RunLog::Count(const std::string& message) {
  ++failures_;
  // Steps do not nest: the latest, while unfinished (an error that left it counts on it too).
  StepRecord* step = nullptr;
  // A failure after the latest step has finished falls to the latest start banner record; with no
  // such record, only failures_ counts it.
  if (!steps_.empty() && !steps_.back().finished && steps_.back().label != kStartBannerLabel)
    step = &steps_.back();
  for (auto it = steps_.rbegin(); it != steps_.rend() && step == nullptr; ++it)
    if (it->label == kStartBannerLabel) step = &*it;
  if (step == nullptr) return;
  // The first failure's message is kept, and later ones only raise the count.
  if (step->failures++ == 0) step->firstFailure = message;
}

void RunLog::CountFailure(const std::string& message) {
  Count(message);
}

void RunLog::Error(const std::string& text) {
  Count(text);
  errors_.push_back(text);
  LogLine("Error: " + text);
}

void RunLog::ErrorEntry(const std::string& statement, const std::string& message, const std::string& detail) {
  // Unlike Error, an entry is not added to errors_.
  Count(message);
  LogLine(kSeparatorLine);
  LogLine(statement);
  LogLine(kDashesLine);
  LogLine(message);
  if (!detail.empty()) LogLine(detail);
  LogLine(kSeparatorLine);
}

}  // namespace kestrel
