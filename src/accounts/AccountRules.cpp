#include "accounts/AccountRules.h"

namespace kestrel {

namespace {

constexpr size_t kMaxIdentifierBytes = 128;

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsPlainChar(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
}

}  // namespace

std::optional<std::string> CheckUserName(const std::string& name) {
  bool plain = !name.empty() && name.size() <= kMaxIdentifierBytes && IsAsciiLetter(name.front());
  for (char c : name) plain = plain && IsPlainChar(c);
  if (plain) return std::nullopt;
  return "User name \"" + name +
         "\" is not a plain Oracle identifier (a letter, then letters, digits, \"_\", \"$\" or \"#\"; "
         "at most 128 bytes); no statement was run for it";
}

std::optional<std::string> CheckPassword(const std::string& password, const std::string& userName) {
  for (char c : password) {
    if (!IsPlainChar(c)) {
      return "The password of user \"" + userName +
             "\" holds a character other than letters, digits, \"_\", \"$\" and \"#\"; no statement was run "
             "for it";
    }
  }
  return std::nullopt;
}

}  // namespace kestrel
