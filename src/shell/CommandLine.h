#pragma once
// The program's command line and the settings file's default path.

#include <string>
#include <vector>

namespace kestrel {

struct CommandLine {
  bool autoRun = false;        // "/A": run all four pages unattended at the first paint
  bool makeSnapshots = false;  // "/VTD": export the catalogue snapshots at the first paint
  std::string iniFileName;     // "/INI=<path>": the settings file; empty when not given
  bool check = false;          // "/CHECK": the pre-flight check, run without a window
};

// Takes the arguments after the program path from first to last: "/A", "/VTD" and "/CHECK" in any letter
// case; "/INI=" in any letter case followed by a path (at most 1000 characters, blanks and control
// characters cut at both ends), a later one replacing an earlier one. Anything else is ignored.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The executable's path with its extension replaced by ".ini", or ".ini" appended when its file
// name has none.
std::string DefaultIniPath(const std::string& exePath);

// The settings file the command line selects: "/INI=" made absolute from the current folder (so
// it stays the same whatever the folder later is), or DefaultIniPath when it is missing or empty.
std::string SettingsFilePath(const CommandLine& commandLine, const std::string& exePath);

}  // namespace kestrel
