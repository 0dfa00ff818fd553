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

void RunLog::LogBlock(const std::string& text) {
  LogLine(text);
  LogLine(kSeparatorLine);
}

void RunLog::StepStart(const std::string& label) {
  LogLine(kSeparatorLine);
  LogBlock(label + " Start at: " + Timestamp(Now()));
}

void RunLog::StepFinish(const std::string& label) {
  LogLine(kSeparatorLine);
  LogBlock(label + " Finish at: " + Timestamp(Now()));
}

void RunLog::ErrorEntry(const std::string& statement, const std::string& message) {
  LogLine(kSeparatorLine);
  LogLine(statement);
  LogLine(kDashesLine);
  LogLine(message);
  LogLine(kSeparatorLine);
}

}  // namespace kestrel
