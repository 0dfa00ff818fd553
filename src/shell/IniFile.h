#pragma once
// An INI file read and written key by key, as the settings file and the client's settings file
// are. Opening reads nothing; every read goes to the file as it is now and every write goes to
// the file at once.
//
// Reading: section and key names match without regard to ASCII letter case, the first match
// wins; blanks around names and values are ignored, and one pair of quotes around a value is
// removed; a value is at most 2047 characters long.
// Writing: a key is replaced where it stands, or appended after the last line of its section; a
// missing section is appended at the end of the file; every other line stays as it was, line
// endings included (new lines take the file's line ending, CR LF in a new file).

#include <string>

namespace kestrel {

class IniFile {
 public:
  enum class Permissions {
    Keep,       // a rewritten file keeps its permissions; a new one gets the usual ones
    OwnerOnly,  // the file is created, and kept on every write, readable and writable by its owner only
  };

  explicit IniFile(std::string fileName, Permissions permissions = Permissions::Keep);

  const std::string& FileName() const { return fileName_; }

  // The value, or `def` when the file, the section or the key is missing or the file unreadable.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // The value as an integer (decimal, or hexadecimal after "0x"); `def` when missing or no integer.
  long ReadInteger(const std::string& section, const std::string& key, long def) const;
  // ReadInteger(..., def ? 1 : 0) != 0.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  // Throws std::runtime_error "Unable to write to <file name>" when the file cannot be written;
  // the file is then unchanged.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // "1" or "0".
  void WriteBool(const std::string& section, const std::string& key, bool value);

 private:
  std::string fileName_;
  Permissions permissions_;
};

}  // namespace kestrel
