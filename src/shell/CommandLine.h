#pragma once
// The program's command line and the settings file's default path.

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel {

struct CommandLine {
  bool autoRun = false;        // "/A": run all four pages unattended at the first paint
  bool makeSnapshots = false;  // "/VTD": export the catalogue snapshots at the first paint
  bool help = false;           // "/?", "-h" or "--help": print the usage and end
  bool resume = false;         // "/RESUME": do only what the progress file does not record as done
  std::string iniFileName;     // "/INI=<path>": the settings file; empty when not given
  bool check = false;          // "/CHECK": the pre-flight check, run without a window
  bool probe = false;          // "/PROBE": the night's write path tried in a scratch account, no window
  bool sample = false;         // "/SAMPLE[=<folder>[,rows=<n>]]": run on the sample site
  std::string sampleValue;     // what follows "/SAMPLE=", untrimmed
};

// An argument that is no switch of the program; what() names it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Takes the arguments after the program path from first to last, as bytes (a path need not be
// UTF-8): the switches of the usage line in any ASCII letter case; "/INI=" followed by a path (at
// most 1000 characters, blanks and control characters cut at both ends), a later one replacing an
// earlier one. Throws UsageError for any other argument ("-A", "/X", "/INI" without "=").
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// "MgrKestrel [/A] [/VTD] [/CHECK] [/PROBE] [/RESUME] [/SAMPLE[=<folder>[,rows=<n>]]] [/INI=<settings file>]": one
// line, built from the switch table.
std::string UsageLine();
// The usage line, then one line per switch saying what it does (--help).
std::string HelpText();

// The executable's path with its extension replaced by ".ini", or ".ini" appended when its file
// name has none.
std::string DefaultIniPath(const std::string& exePath);

// The settings file the command line selects: "/INI=" made absolute from the current folder (so
// it stays the same whatever the folder later is), or DefaultIniPath when it is missing or empty.
std::string SettingsFilePath(const CommandLine& commandLine, const std::string& exePath);

}  // namespace kestrel
