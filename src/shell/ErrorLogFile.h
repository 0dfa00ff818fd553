#pragma once
// The error-log file written at close.

#include <optional>
#include <string>

#include "base/FileIO.h"
#include "shell/RunLog.h"

namespace kestrel {

// exeDir + "MgrKestrelError_" + the file timestamp of `now` + ending: ".log" for the error-log
// file, ".partial.log" for the journal of a run under way.
std::string ErrorLogPath(const std::string& exeDir, const std::tm& now, const std::string& ending = ".log");

// Writes `text` as the error-log file of `now` (whole or not at all, readable by its owner only,
// since failed statements may carry passwords) and returns its path. An existing file is never
// replaced: when two runs end within the same second the later one's name takes a suffix,
// "MgrKestrelError_20261213143017_2.log", "_3", ... Throws FileError naming the file when it
// cannot be written.
std::string WriteNewErrorLogFile(const std::string& exeDir, const std::tm& now, const TextSource& text);

// When the run log has lines: adds the finish banner, then writes every line, each ended by CR LF,
// with WriteNewErrorLogFile, and returns that path. Reads the lines back from the run log's store
// piece by piece: the memory taken does not grow with the log.
// Does nothing and returns nothing when the run log is empty.
// Throws FileError naming the file when it cannot be written; the banner stays logged.
std::optional<std::string> WriteErrorLogFile(RunLog& log, const std::string& exeDir);

}  // namespace kestrel
