#include "shell/ErrorLogFile.h"

#include "db/FileIO.h"

namespace kestrel {

std::string ErrorLogPath(const std::string& exeDir, const std::tm& now, const std::string& ending) {
  return exeDir + "MgrKestrelError_" + FileTimestamp(now) + ending;
}

std::optional<std::string> WriteErrorLogFile(RunLog& log, const std::string& exeDir) {
  if (log.Empty()) return std::nullopt;
  log.FinishBanner();
  // Taken after the banner, so it may be a second later than the banner's own timestamp.
  std::string path = ErrorLogPath(exeDir, log.Now());
  std::string data;
  for (const std::string& line : log.Lines()) data += line + "\r\n";
  WriteFileAtomically(path, data, 0600);
  return path;
}

}  // namespace kestrel
