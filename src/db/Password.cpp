#include "db/Password.h"

#include <algorithm>

namespace kestrel {

namespace {
// The application suite derives its account passwords with these values; accounts created by
// earlier installations can only be reached with the very same values.
constexpr uint16_t kScrambleKey = 0x4B53;
constexpr uint16_t kMultiplier = 52845;
constexpr uint16_t kAddend = 22719;
constexpr const char* kPrefix = "Kstr";
constexpr const char* kSuffix = "Tss";
constexpr char kLeadingLetter = 'k';
}  // namespace

std::string ScrambleText(const std::string& text, uint16_t key) {
  std::string out = text;
  uint16_t k = key;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]) ^ static_cast<unsigned char>(k >> 8);
    out[i] = static_cast<char>(b);
    k = static_cast<uint16_t>((static_cast<uint32_t>(static_cast<uint16_t>(k + b)) * kMultiplier + kAddend));
  }
  return out;
}

std::string ScrambleToHex(const std::string& text, uint16_t key) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string scrambled = ScrambleText(text, key);
  std::string out;
  out.reserve(scrambled.size() * 2);
  for (unsigned char b : scrambled) {
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

std::string MakeDbPassword(const std::string& password, bool scrambled) {
  std::string wrapped = kPrefix + password + kSuffix;
  if (!scrambled) return wrapped;
  std::string head = password.substr(0, std::min<size_t>(password.size(), 20));
  std::string s = ScrambleToHex(wrapped, kScrambleKey) + head;
  std::string tail = s.size() > 29 ? s.substr(s.size() - 29) : s;
  return kLeadingLetter + tail;
}

const std::string& DefaultUserPassword() {
  static const std::string value = MakeDbPassword("", false);
  return value;
}

}  // namespace kestrel
