#pragma once
// Database passwords derived from typed passwords.

#include <cstdint>
#include <string>

namespace kestrel {

// Scrambles bytes with a running 16-bit key; the result has the same length.
std::string ScrambleText(const std::string& text, uint16_t key);
// ScrambleText, then each byte as two upper-case hexadecimal digits.
std::string ScrambleToHex(const std::string& text, uint16_t key);
// scrambled == true: the scrambled form; false: the wrapped form (prefix + password + suffix).
std::string MakeDbPassword(const std::string& password, bool scrambled);
// The fixed default user password: the wrapped form of the empty password (seven letters).
const std::string& DefaultUserPassword();

}  // namespace kestrel
