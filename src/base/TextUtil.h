#pragma once
// Small text helpers used across the program: one way to do each.

#include <string>
#include <string_view>
#include <vector>

namespace kestrel {

// ASCII letters a..z / A..Z only; every other byte unchanged.
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
// Case-insensitive (ASCII) equality and prefix test.
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view s, std::string_view prefix);
// Removes blanks and control characters (bytes <= ' ') at both ends.
std::string Trim(std::string_view s);
// Removes trailing blanks (' ') only.
std::string TrimRightBlanks(std::string_view s);
// Bytes of the first `characters` UTF-8 characters of `s` (all of it when shorter): a cut there
// never splits a character.
size_t Utf8Prefix(std::string_view s, size_t characters);
// The UTF-8 characters of `s` (bytes that begin one).
size_t Utf8Length(std::string_view s);
// Splits at CR LF, LF or CR. "" gives no lines; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace kestrel
