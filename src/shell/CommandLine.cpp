#include "shell/CommandLine.h"

#include "db/TextUtil.h"
#include "shell/Machine.h"

namespace kestrel {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  static constexpr std::string_view kIni = "/INI=";
  CommandLine cl;
  for (const std::string& arg : args) {
    std::string upper = UpperAscii(arg);
    if (upper == "/A") {
      cl.autoRun = true;
    } else if (upper == "/VTD") {
      cl.makeSnapshots = true;
    } else if (upper == "/CHECK") {
      cl.check = true;
    } else if (StartsWithTextAscii(arg, kIni)) {
      cl.iniFileName = Trim(std::string_view(arg).substr(kIni.size(), 1000));
    }
  }
  return cl;
}

std::string DefaultIniPath(const std::string& exePath) {
  size_t slash = exePath.find_last_of('/');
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
