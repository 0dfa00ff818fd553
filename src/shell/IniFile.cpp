#include "shell/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/FileIO.h"
#include "base/TextUtil.h"

namespace kestrel {

namespace {

constexpr size_t kMaxValueLength = 2047;

// The file's lines, each with its own line ending ("" for a last line without one).
struct Line {
  std::string text;
  std::string eol;
};

std::vector<Line> SplitKeepingEndings(const std::string& data) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back({data.substr(pos), ""});
      break;
    }
    size_t next = end + 1;
    if (data[end] == '\r' && next < data.size() && data[next] == '\n') ++next;
    lines.push_back({data.substr(pos, end - pos), data.substr(end, next - end)});
    pos = next;
  }
  return lines;
}

// The section name when the line is a section header.
bool SectionHeader(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.empty() || t.front() != '[') return false;
  size_t close = t.find(']');
  name = Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// The key and value when the line is a key line.
bool KeyLine(const std::string& line, std::string& key, std::string& value) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(std::string_view(line).substr(0, eq));
  value = Trim(std::string_view(line).substr(eq + 1));
  return true;
}

std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return v;
}

std::string Reason(int code) {
  return ErrorText(code);
}

}  // namespace

bool ParseInteger(const std::string& s, long& out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  bool hex = s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
  if (hex) i += 2;
  if (i == s.size()) return false;
  const uint64_t limit = hex ? 0xFFFFFFFFull : static_cast<uint64_t>(INT32_MAX) + (negative ? 1 : 0);
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (v > limit) return false;
  }
  // A hexadecimal value fills 32 bits, so 0xFFFFFFFF is -1.
  int64_t value = hex ? static_cast<int32_t>(static_cast<uint32_t>(v)) : static_cast<int64_t>(v);
  out = static_cast<long>(negative ? -value : value);
  return true;
}

IniFile::IniFile(std::string fileName, Permissions permissions)
    : fileName_(std::move(fileName)), permissions_(permissions) {}

DecodedText IniFile::Load() const {
  std::string bytes;
  try {
    bytes = ReadRegularFile(fileName_);
  } catch (const FileError& e) {
    throw IniFileError(Reason(e.code));
  }
  try {
    return DecodeIniText(bytes);
  } catch (const EncodingError& e) {
    throw IniFileError(e.what());
  }
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> names;
  std::string name;
  for (const Line& line : SplitKeepingEndings(Load().text))
    if (SectionHeader(line.text, name)) names.push_back(name);
  return names;
}

std::optional<std::string> IniFile::Find(const std::string& section, const std::string& key) const {
  std::string data;
  try {
    data = Load().text;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  bool inSection = false;
  bool seen = false;
  std::string name, k, v;
  for (const Line& line : SplitKeepingEndings(data)) {
    if (SectionHeader(line.text, name)) {
      if (seen) break;  // only the first section of that name counts
      inSection = SameTextAscii(name, section);
      seen = inSection;
    } else if (inSection && KeyLine(line.text, k, v) && SameTextAscii(k, key)) {
      v = Unquote(std::move(v));
      if (v.size() > kMaxValueLength) v.resize(kMaxValueLength);
      return v;
    }
  }
  return std::nullopt;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  return Find(section, key).value_or(def);
}

long IniFile::ReadInteger(const std::string& section, const std::string& key, long def) const {
  long out;
  return ParseInteger(ReadString(section, key, ""), out) ? out : def;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

namespace {

// Puts key=value into the lines: replaced where it stands, or appended to its section.
void SetKey(std::vector<Line>& lines, const std::string& eol, const IniEntry& entry) {
  const std::string keyLine = entry.key + "=" + entry.value;
  size_t header = lines.size();
  std::string name, k, v;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (SectionHeader(lines[i].text, name) && SameTextAscii(name, entry.section)) {
      header = i;
      break;
    }
  }
  if (header == lines.size()) {
    if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = eol;
    lines.push_back({"[" + entry.section + "]", eol});
    lines.push_back({keyLine, eol});
    return;
  }
  size_t last = header;  // last non-blank line of the section
  size_t found = lines.size();
  for (size_t i = header + 1; i < lines.size() && !SectionHeader(lines[i].text, name); ++i) {
    if (!Trim(lines[i].text).empty()) last = i;
    if (KeyLine(lines[i].text, k, v) && SameTextAscii(k, entry.key)) {
      found = i;
      break;
    }
  }
  if (found != lines.size()) {
    lines[found].text = keyLine;
  } else {
    if (lines[last].eol.empty()) lines[last].eol = eol;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last) + 1, Line{keyLine, eol});
  }
}

}  // namespace

void IniFile::WriteStrings(const std::vector<IniEntry>& entries) {
  auto fail = [this](const std::string& reason) {
    throw std::runtime_error("Unable to write to " + fileName_ + ": " + reason);
  };
  if (fileName_.empty()) fail("no file name given");

  // Rewrite the file a link points to, not the link.
  std::string target = fileName_;
  const PathFacts facts = LookUpPath(fileName_);
  const bool exists = facts.exists;
  if (!exists && facts.error != ENOENT) fail(Reason(facts.error));
  if (exists) {
    target = ResolvedPath(fileName_);
    // Renaming over a file needs no write access to it; the file's own protection still counts.
    if (int error = WriteAccessError(target)) fail(Reason(error));
  }

  DecodedText file;
  if (exists) {
    try {
      file = IniFile(target).Load();
    } catch (const IniFileError& e) {
      fail(e.what());
    }
  }
  std::vector<Line> lines = SplitKeepingEndings(file.text);
  std::string eol = "\r\n";
  if (!lines.empty() && !lines.front().eol.empty()) eol = lines.front().eol;
  for (const IniEntry& entry : entries) SetKey(lines, eol, entry);

  std::string text;
  for (const Line& line : lines) text += line.text + line.eol;
  std::string out;
  try {
    out = EncodeIniText(text, file.encoding);
  } catch (const EncodingError& e) {
    fail(e.what());
  }

  unsigned mode = 0600;
  if (permissions_ == Permissions::Keep) {
    if (exists) {
      mode = facts.mode;
    } else {
      mode = DefaultFileMode();
    }
  }
  try {
    WriteFileAtomically(target, out, mode);
  } catch (const FileError& e) {
    fail(Reason(e.code));
  }
}

}  // namespace kestrel
