#include "shell/CommandLine.h"

#include <fmt/format.h>

#include <string_view>

#include "base/Machine.h"
#include "base/TextUtil.h"

namespace kestrel {

namespace {

// One switch of the program. A name ending in "=" takes the rest of the argument as its value;
// any other name must be the whole argument. Names match in any ASCII letter case.
struct Switch {
  std::string_view name;
  std::string_view usage;  // its part of the usage line; empty for a switch the line leaves out
  std::string_view help;   // its line in the help text; empty for a spelling of another's
  void (*apply)(CommandLine& cl, std::string_view value);
};

constexpr Switch kSwitches[] = {
    {"/A", "[/A]", "run every checked step unattended, then close",
     [](CommandLine& cl, std::string_view) { cl.autoRun = true; }},
    {"/VTD", "[/VTD]", "write the snapshot files from the SQL Server catalogue first", [](CommandLine& cl, std::string_view) { cl.makeSnapshots = true; }},
    {"/CHECK", "[/CHECK]", "check, without writing to Oracle, what the migration would refuse or change", [](CommandLine& cl, std::string_view) { cl.check = true; }},
    {"/PROBE", "[/PROBE]", "try the night's statements and array writes in a scratch Oracle account, then drop it",
     [](CommandLine& cl, std::string_view) { cl.probe = true; }},
    {"/RESUME", "[/RESUME]", "take up the last unfinished run and do only what is left", [](CommandLine& cl, std::string_view) { cl.resume = true; }},
    {"/SAMPLE", "[/SAMPLE[=<folder>[,rows=<n>]]]",
     "make or reuse the sample site (kestrel-sample/ by default) and run on it; its Oracle is the stand-in",
     [](CommandLine& cl, std::string_view) { cl.sample = true; }},
    {"/SAMPLE=", "", "",
     [](CommandLine& cl, std::string_view v) {
       cl.sample = true;
       cl.sampleValue = std::string(v.substr(0, 1000));
     }},
    {"/INI=", "[/INI=<settings file>]", "the settings file (default: the program's path ending in .ini)",
     [](CommandLine& cl, std::string_view v) { cl.iniFileName = Trim(v.substr(0, 1000)); }},
    {"/?", "", "this text (also -h, --help)", [](CommandLine& cl, std::string_view) { cl.help = true; }},
    {"-H", "", "", [](CommandLine& cl, std::string_view) { cl.help = true; }},
    {"--HELP", "", "", [](CommandLine& cl, std::string_view) { cl.help = true; }},
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  for (const std::string& arg : args) {
    const Switch* match = nullptr;
    for (const Switch& s : kSwitches) {
      const bool takesValue = s.name.ends_with('=');
      if (takesValue ? StartsWithTextAscii(arg, s.name) : SameTextAscii(arg, s.name)) {
        match = &s;
        break;
      }
    }
    if (match == nullptr) throw UsageError("Unknown switch \"" + arg + "\"");
    match->apply(cl,
                 std::string_view(arg).substr(match->name.ends_with('=') ? match->name.size() : arg.size()));
  }
  return cl;
}

std::string UsageLine() {
  std::string line = "MgrKestrel";
  for (const Switch& s : kSwitches)
    if (!s.usage.empty()) line += " " + std::string(s.usage);
  return line;
}

std::string HelpText() {
  std::string text = UsageLine() + "\n";
  for (const Switch& s : kSwitches) {
    if (s.help.empty()) continue;
    const std::string name = s.usage.empty() ? std::string(s.name) : std::string(s.usage.substr(1, s.usage.size() - 2));
    text += fmt::format("  {:<23} {}\n", name, s.help);
  }
  return text;
}

std::string DefaultIniPath(const std::string& exePath) {
  size_t slash = LastPathSeparator(exePath);
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = exePath.find_last_of('.');
  // A leading dot marks a hidden file, not an extension.
  if (dot == std::string::npos || dot <= nameStart) return exePath + ".ini";
  return exePath.substr(0, dot) + ".ini";
}

std::string SettingsFilePath(const CommandLine& commandLine, const std::string& exePath) {
  return commandLine.iniFileName.empty() ? DefaultIniPath(exePath) : AbsolutePath(commandLine.iniFileName);
}

}  // namespace kestrel
