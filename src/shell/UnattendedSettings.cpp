#include "shell/UnattendedSettings.h"

#include <cerrno>

#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "shell/IniFile.h"
#include "shell/Settings.h"

namespace kestrel {

namespace {
std::string About(const IniFile& ini) {
  return "Settings file " + ini.FileName();
}
}  // namespace

void RequireUnattendedSettings(const IniFile& ini) {
  DecodedText file;
  try {
    file = ini.Load();
  } catch (const IniFileError& e) {
    throw SettingsFileError(About(ini) + ": " + e.what());
  }
  if (file.text.empty()) throw SettingsFileError(About(ini) + ": empty");
  bool known = false;
  for (const std::string& section : ini.Sections())
    for (const std::string& name : KnownSections()) known = known || SameTextAscii(section, name);
  if (!known) {
    std::string names;
    for (const std::string& name : KnownSections()) names += (names.empty() ? "[" : ", [") + name + "]";
    throw SettingsFileError(About(ini) + ": holds none of the sections this program reads (" + names + ")");
  }
  const std::vector<SettingValue> unclear = UnclearStepBoxes(ini);
  if (!unclear.empty()) {
    const SettingValue& v = unclear.front();
    throw SettingsFileError(About(ini) + ", section [" + v.section + "]: " + v.key + "=" + v.value +
                            " is not an integer (1 runs the step, 0 leaves it out)");
  }
}

std::optional<std::string> UnreadableSettingsFile(const IniFile& ini) {
  if (LookUpPath(ini.FileName(), false).error == ENOENT) return std::nullopt;
  try {
    ini.Load();
  } catch (const IniFileError& e) {
    // A link to nowhere is a file that does not exist yet, as far as the window is concerned.
    if (std::string(e.what()) == ErrorText(ENOENT)) return std::nullopt;
    return About(ini) + ": " + e.what();
  }
  return std::nullopt;
}

}  // namespace kestrel
