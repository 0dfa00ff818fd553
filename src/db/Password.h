#pragma once
// Database passwords derived from typed passwords.

#include <cstdint>
#include <string>

namespace kestrel {

// The six values of the derivation. The defaults below are the program's own choice within the
// forms the derivation allows, not values known to be the application suite's: a site sets its
// suite's values in the settings file (shell/DerivationSettings.h), and every derivation of the
// program run then uses them.
struct PasswordDerivation {
  uint16_t scrambleKey = 0x4B53;
  uint16_t multiplier = 52845;
  uint16_t addend = 22719;
  std::string prefix = "Kstr";  // four ASCII letters, the first upper-case, the others lower-case
  std::string suffix = "Tss";   // three ASCII letters, the first upper-case, the others lower-case
  char leadingLetter = 'k';     // one lower-case ASCII letter
};

// The values every derivation below uses; the built-in ones until UsePasswordDerivation.
const PasswordDerivation& ActivePasswordDerivation();
// Makes `values` the active ones. Called once at start, before any password is derived.
void UsePasswordDerivation(const PasswordDerivation& values);

// Scrambles bytes with a running 16-bit key; the result has the same length.
std::string ScrambleText(const std::string& text, uint16_t key,
                         const PasswordDerivation& values = ActivePasswordDerivation());
// ScrambleText, then each byte as two upper-case hexadecimal digits.
std::string ScrambleToHex(const std::string& text, uint16_t key,
                          const PasswordDerivation& values = ActivePasswordDerivation());
// scrambled == true: the scrambled form; false: the wrapped form (prefix + password + suffix).
std::string MakeDbPassword(const std::string& password, bool scrambled,
                           const PasswordDerivation& values = ActivePasswordDerivation());
// The fixed default user password: the wrapped form of the empty password (seven letters).
std::string DefaultUserPassword();

}  // namespace kestrel
