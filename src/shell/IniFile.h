#pragma once
// An INI file read key by key and written in one piece, as the settings file and the client's
// settings file are. Opening reads nothing; every read goes to the file as it is now.
//
// Reading: section and key names match without regard to ASCII letter case, the first match
// wins; blanks around names and values are ignored, and one pair of quotes around a value is
// removed; a value is at most 2047 characters long. A file in UTF-8 with a byte-order mark or in
// UTF-16 (with its mark) is read as text (see IniEncoding.h).
// Writing: a key is replaced where it stands, or appended after the last line of its section; a
// missing section is appended at the end of the file; every other line stays as it was, line
// endings included (new lines take the file's line ending, CR LF in a new file). The file keeps
// its encoding, and is replaced whole or not at all (temporary file, flushed, renamed).

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/IniEncoding.h"

namespace kestrel {

// An integer as the settings file holds one: decimal, or hexadecimal after "0x" (32 bits, so
// 0xFFFFFFFF is -1), with an optional sign. False for anything else, `out` then unchanged.
bool ParseInteger(const std::string& s, long& out);

// One key and its value.
struct IniEntry {
  std::string section;
  std::string key;
  std::string value;
};

// Why a file cannot be read as an INI file; what() gives the reason only ("No such file or
// directory", "Permission denied", "Is a directory", "not a regular file", an encoding's).
class IniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  enum class Permissions {
    Keep,       // a rewritten file keeps its permissions; a new one gets the usual ones
    OwnerOnly,  // the file is created, and kept on every write, readable and writable by its owner only
  };

  explicit IniFile(std::string fileName, Permissions permissions = Permissions::Keep);

  const std::string& FileName() const { return fileName_; }

  // The file's text and encoding. Never waits on a pipe or device. Throws IniFileError.
  DecodedText Load() const;
  // The names of the file's sections, in order, as written.
  std::vector<std::string> Sections() const;

  // The value, or nothing when the file, the section or the key is missing or the file unreadable.
  std::optional<std::string> Find(const std::string& section, const std::string& key) const;
  // The value, or `def` when the file, the section or the key is missing or the file unreadable.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // The value as an integer (decimal, or hexadecimal after "0x"); `def` when missing or no integer.
  long ReadInteger(const std::string& section, const std::string& key, long def) const;
  // ReadInteger(..., def ? 1 : 0) != 0.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  // Writes every entry, in order, in one rewrite of the file. Throws std::runtime_error
  // "Unable to write to <file name>: <reason>" when the file cannot be read, encoded or written;
  // the file is then unchanged.
  void WriteStrings(const std::vector<IniEntry>& entries);
  void WriteString(const std::string& section, const std::string& key, const std::string& value) {
    WriteStrings({{section, key, value}});
  }
  // "1" or "0".
  void WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
  }

 private:
  std::string fileName_;
  Permissions permissions_;
};

}  // namespace kestrel
