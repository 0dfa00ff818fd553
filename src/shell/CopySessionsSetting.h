#pragma once
// [Migrate] CopySessions: how many pairs of connections Copy Rows copies over at once. Read,
// never written; a value outside 1..32 stops the program before the window opens.

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel {

class IniFile;

inline constexpr int kDefaultCopySessions = 4;
inline constexpr int kMaxCopySessions = 32;

// A settings value outside its form; the message names the settings file, the key and the value.
class SettingValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The value of [Migrate] CopySessions: kDefaultCopySessions when the key is missing. Throws
// SettingValueError for anything but a whole number from 1 to kMaxCopySessions.
int ReadCopySessions(const IniFile& ini);

// ReadCopySessions on the settings file the command line selects. Throws SettingValueError.
void CheckCopySessions(const std::vector<std::string>& args, const std::string& exePath);

}  // namespace kestrel
