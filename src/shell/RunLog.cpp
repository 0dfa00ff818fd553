#include "shell/RunLog.h"

#include <fmt/format.h>

namespace kestrel {

std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

std::string Timestamp(const std::tm& t) {
  return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}:{:02}", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                     t.tm_hour, t.tm_min, t.tm_sec);
}

std::string FileTimestamp(const std::tm& t) {
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                     t.tm_min, t.tm_sec);
}

void RunLog::LogLine(const std::string& text) {
  lines_.push_back(text);
  if (OnLine) OnLine(lines_.back());
}

void RunLog::LogBlock(const std::string& text) {
  LogLine(text);
  LogLine(kSeparatorLine);
}

void RunLog::StepStart(const std::string& label) {
  StepRecord step;
  step.label = label;
  step.start = Now();
  step.started = std::chrono::steady_clock::now();
  LogLine(kSeparatorLine);
  LogBlock(label + " Start at: " + Timestamp(step.start));
  steps_.push_back(std::move(step));
  if (OnStep) OnStep(steps_.back());
}

void RunLog::StepFinish(const std::string& label) {
  const std::tm now = Now();
  LogLine(kSeparatorLine);
  LogBlock(label + " Finish at: " + Timestamp(now));
  // The latest unfinished step of that label; a finish without a start (the finish banner) is
  // recorded on its own.
  StepRecord* step = nullptr;
  for (auto it = steps_.rbegin(); it != steps_.rend() && step == nullptr; ++it)
    if (!it->finished && it->label == label) step = &*it;
  if (step == nullptr) {
    steps_.push_back(StepRecord{label, now, now, false, std::chrono::steady_clock::now(), 0});
    step = &steps_.back();
  }
  step->finish = now;
  step->finished = true;
  step->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - step->started).count();
  if (OnStep) OnStep(*step);
}

void RunLog::Error(const std::string& text) {
  ++failures_;
  errors_.push_back(text);
  LogLine("Error: " + text);
}

void RunLog::ErrorEntry(const std::string& statement, const std::string& message) {
  ++failures_;
  LogLine(kSeparatorLine);
  LogLine(statement);
  LogLine(kDashesLine);
  LogLine(message);
  LogLine(kSeparatorLine);
}

}  // namespace kestrel
