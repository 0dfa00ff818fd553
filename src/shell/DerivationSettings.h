#pragma once
// The [Derivation] section of the settings file: the password derivation's six values, read and
// never written, each checked against its form. A value outside its form stops the program before
// the window opens.

#include <stdexcept>
#include <string>
#include <vector>

#include "db/Password.h"

namespace kestrel {

class IniFile;

// A [Derivation] value outside its form; the message names the settings file, the key, the value
// and the form.
class DerivationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Keys ScrambleKey, Multiplier, Addend (unsigned 16-bit integers: decimal, or hexadecimal after
// "0x"), Prefix (four ASCII letters, the first upper-case, the others lower-case), Suffix (three,
// the same shape) and LeadingLetter (one lower-case ASCII letter). A missing key keeps the built-in
// value. Throws DerivationError for the first value outside its form.
PasswordDerivation ReadDerivation(const IniFile& ini);

// Which derivation values are in effect, named and never shown (they make passwords):
// "Password derivation: the built-in values", or "Password derivation: Prefix, Suffix from
// [Derivation] of <file>, the others built-in", or "... all six from [Derivation] of <file>".
std::string DerivationInEffect(const IniFile& ini);

// Reads [Derivation] from the settings file the command line selects and makes its values the
// active ones. Throws DerivationError.
void LoadPasswordDerivation(const std::vector<std::string>& args, const std::string& exePath);

}  // namespace kestrel
