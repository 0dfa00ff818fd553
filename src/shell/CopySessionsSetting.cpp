#include "shell/CopySessionsSetting.h"

#include "shell/CommandLine.h"
#include "shell/IniFile.h"

namespace kestrel {

namespace {
// Returned for a missing key; no value read from a line can hold a line break.
const std::string kMissing = "\n";
}  // namespace

int ReadCopySessions(const IniFile& ini) {
  const std::string v = ini.ReadString("Migrate", "CopySessions", kMissing);
  if (v == kMissing) return kDefaultCopySessions;
  int n = 0;
  bool digits = !v.empty() && v.size() <= 3;
  for (char c : v) {
    if (c < '0' || c > '9') digits = false;
    if (digits) n = n * 10 + (c - '0');
  }
  if (!digits || n < 1 || n > kMaxCopySessions)
    throw SettingValueError("Settings file " + ini.FileName() + ", section [Migrate]: CopySessions=" + v +
                            " is not a whole number from 1 to " + std::to_string(kMaxCopySessions) + ".");
  return n;
}

void CheckCopySessions(const std::vector<std::string>& args, const std::string& exePath) {
  ReadCopySessions(IniFile(SettingsFilePath(ParseCommandLine(args), exePath)));
}

}  // namespace kestrel
