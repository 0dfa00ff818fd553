#pragma once
// The settings file of a run that nobody watches. The window reads a missing or unreadable file as
// its design-time defaults, which is right for a person who sees the fields; a run nobody watches
// creates users and drops tables, so it never starts on defaults or on a value it has to guess.

#include <optional>
#include <stdexcept>
#include <string>

namespace kestrel {

class IniFile;

// "Settings file <path>: <reason>", or for a value "Settings file <path>, section [<s>]: <key>=<value> ...".
class SettingsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every run nobody watches calls this before it does anything. The file must exist and be a
// readable regular file in an encoding the program reads, not be empty, hold at least one section
// the program knows (KnownSections), and every step box it holds must be "0" or "1". Throws
// SettingsFileError for the first rule broken, naming the file and why.
void RequireUnattendedSettings(const IniFile& ini);

// For the window: why an existing settings file cannot be read ("Settings file <path>: <reason>"),
// or nothing when it can be, or does not exist (a first start shows the defaults).
std::optional<std::string> UnreadableSettingsFile(const IniFile& ini);

}  // namespace kestrel
