#include "db/Password.h"

#include <algorithm>

namespace kestrel {

namespace {
// The built-in defaults until the settings file names others.
PasswordDerivation& Active() {
  static PasswordDerivation values;
  return values;
}
}  // namespace

const PasswordDerivation& ActivePasswordDerivation() {
  return Active();
}

void UsePasswordDerivation(const PasswordDerivation& values) {
  Active() = values;
}

std::string ScrambleText(const std::string& text, uint16_t key, const PasswordDerivation& values) {
  std::string out = text;
  uint16_t k = key;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]) ^ static_cast<unsigned char>(k >> 8);
    out[i] = static_cast<char>(b);
    // The key runs on the scrambled byte, not the input byte.
    k = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<uint16_t>(k + b)) * values.multiplier +
                              values.addend);
  }
  return out;
}

std::string ScrambleToHex(const std::string& text, uint16_t key, const PasswordDerivation& values) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string scrambled = ScrambleText(text, key, values);
  std::string out;
  out.reserve(scrambled.size() * 2);
  for (unsigned char b : scrambled) {
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

std::string MakeDbPassword(const std::string& password, bool scrambled, const PasswordDerivation& values) {
  std::string wrapped = values.prefix + password + values.suffix;
  if (!scrambled) return wrapped;
  std::string head = password.substr(0, std::min<size_t>(password.size(), 20));
  std::string s = ScrambleToHex(wrapped, values.scrambleKey, values) + head;
  std::string tail = s.size() > 29 ? s.substr(s.size() - 29) : s;
  return values.leadingLetter + tail;
}

std::string DefaultUserPassword() {
  return MakeDbPassword("", false);
}

}  // namespace kestrel
