#include "shell/ErrorLogFile.h"

namespace kestrel {

namespace {
// Enough for every run that could end within one second on one machine.
constexpr int kNamesPerSecond = 99;
}  // namespace

std::string ErrorLogPath(const std::string& exeDir, const std::tm& now, const std::string& ending) {
  return exeDir + "MgrKestrelError_" + FileTimestamp(now) + ending;
}

std::string WriteNewErrorLogFile(const std::string& exeDir, const std::tm& now, const TextSource& text) {
  const std::string stamp = exeDir + "MgrKestrelError_" + FileTimestamp(now);
  return WriteNewFileAtomically(
      [&stamp](int n) { return n == 1 ? stamp + ".log" : stamp + "_" + std::to_string(n) + ".log"; },
      kNamesPerSecond, text, 0600);
}

std::optional<std::string> WriteErrorLogFile(RunLog& log, const std::string& exeDir) {
  if (log.Empty()) return std::nullopt;
  log.FinishBanner();
  // Taken after the banner, so it may be a second later than the banner's own timestamp.
  return WriteNewErrorLogFile(exeDir, log.Now(), [&log](const TextSink& sink) { log.ReadText(sink); });
}

}  // namespace kestrel
