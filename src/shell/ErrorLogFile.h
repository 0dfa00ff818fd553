#pragma once
// The error-log file written at close.

#include <optional>
#include <string>

#include "shell/RunLog.h"

namespace kestrel {

// exeDir + "MgrKestrelError_" + the file timestamp of `now` + ending: ".log" for the error-log
// file, ".partial.log" for the journal of a run under way.
std::string ErrorLogPath(const std::string& exeDir, const std::tm& now, const std::string& ending = ".log");

// When the run log has lines: adds the finish banner, then writes every line, each ended by CR LF,
// to exeDir + "MgrKestrelError_" + file timestamp + ".log" (whole or not at all, readable by its
// owner only, since failed statements may carry passwords) and returns that path.
// Does nothing and returns nothing when the run log is empty.
// Throws std::runtime_error naming the file when it cannot be written; the banner stays logged.
std::optional<std::string> WriteErrorLogFile(RunLog& log, const std::string& exeDir);

}  // namespace kestrel
