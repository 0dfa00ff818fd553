#include "shell/DerivationSettings.h"

#include <optional>

#include "shell/CommandLine.h"
#include "shell/IniFile.h"

namespace kestrel {

namespace {

constexpr const char* kSection = "Derivation";
// Returned for a missing key; no value read from a line can hold a line break.
const std::string kMissing = "\n";

std::optional<uint16_t> ParseUnsigned16(const std::string& text) {
  unsigned long value = 0;
  size_t i = 0;
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}

// `length` ASCII letters, the first upper-case, the others lower-case.
bool IsCapitalisedWord(const std::string& text, size_t length) {
  if (text.size() != length || !IsUpper(text[0])) return false;
  for (size_t i = 1; i < text.size(); ++i)
    if (!IsLower(text[i])) return false;
  return true;
}

[[noreturn]] void Refuse(const IniFile& ini, const char* key, const std::string& value, const char* form) {
  throw DerivationError("Settings file " + ini.FileName() + ", section [" + kSection + "]: " + key + "=" +
                        value + " is not " + form + ".");
}

}  // namespace

PasswordDerivation ReadDerivation(const IniFile& ini) {
  PasswordDerivation d;
  auto number = [&](const char* key, uint16_t& field) {
    const std::string v = ini.ReadString(kSection, key, kMissing);
    if (v == kMissing) return;
    auto parsed = ParseUnsigned16(v);
    if (!parsed)
      Refuse(ini, key, v, "an unsigned 16-bit integer (0 to 65535, decimal or hexadecimal after \"0x\")");
    field = *parsed;
  };
  number("ScrambleKey", d.scrambleKey);
  number("Multiplier", d.multiplier);
  number("Addend", d.addend);

  if (std::string v = ini.ReadString(kSection, "Prefix", kMissing); v != kMissing) {
    if (!IsCapitalisedWord(v, 4))
      Refuse(ini, "Prefix", v, "a word of four ASCII letters, the first upper-case, the others lower-case");
    d.prefix = v;
  }
  if (std::string v = ini.ReadString(kSection, "Suffix", kMissing); v != kMissing) {
    if (!IsCapitalisedWord(v, 3))
      Refuse(ini, "Suffix", v, "a word of three ASCII letters, the first upper-case, the others lower-case");
    d.suffix = v;
  }
  if (std::string v = ini.ReadString(kSection, "LeadingLetter", kMissing); v != kMissing) {
    if (v.size() != 1 || !IsLower(v[0])) Refuse(ini, "LeadingLetter", v, "one lower-case ASCII letter");
    d.leadingLetter = v[0];
  }
  return d;
}

std::string DerivationInEffect(const IniFile& ini) {
  static constexpr const char* kKeys[] = {"ScrambleKey", "Multiplier", "Addend", "Prefix", "Suffix",
                                          "LeadingLetter"};
  std::string named;
  size_t count = 0;
  for (const char* key : kKeys) {
    if (ini.ReadString(kSection, key, kMissing) == kMissing) continue;
    named += (named.empty() ? "" : ", ") + std::string(key);
    ++count;
  }
  const std::string where = std::string(" from [") + kSection + "] of " + ini.FileName();
  if (count == 0) return "Password derivation: the built-in values";
  if (count == std::size(kKeys)) return "Password derivation: all six values" + where;
  return "Password derivation: " + named + where + ", the others built-in";
}

void LoadPasswordDerivation(const std::vector<std::string>& args, const std::string& exePath) {
  UsePasswordDerivation(ReadDerivation(IniFile(SettingsFilePath(ParseCommandLine(args), exePath))));
}

}  // namespace kestrel
