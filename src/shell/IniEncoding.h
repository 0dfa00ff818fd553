#pragma once
// The encodings a settings file may be stored in, as Windows editors save them: the ANSI code page
// (bytes as they are), UTF-8 with a byte-order mark, UTF-16 with its mark. A file is read as UTF-8
// text and written back in the encoding it came in.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrel {

enum class IniEncoding {
  Plain,    // no mark: bytes as they are
  Utf8Bom,  // EF BB BF
  Utf16LE,  // FF FE
  Utf16BE,  // FE FF
};

// Why a file's bytes cannot be read or written in their encoding; what() gives the reason only.
class EncodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "UTF-16", "UTF-8 with a byte-order mark", ...: the encoding as a message names it.
const char* EncodingName(IniEncoding encoding);

struct DecodedText {
  std::string text;  // without the mark; UTF-8 for the UTF encodings
  IniEncoding encoding = IniEncoding::Plain;
};

// Finds the encoding by the mark and decodes. Throws EncodingError for a UTF-32 mark, for UTF-16
// that is not valid (odd length, lone surrogate) and for NUL bytes in a file without a mark
// (UTF-16 saved without its mark).
DecodedText DecodeIniText(std::string_view bytes);

// The text in `encoding`, mark included. Throws EncodingError when the text cannot be put into it
// (text that is not UTF-8 for a UTF-16 file).
std::string EncodeIniText(std::string_view text, IniEncoding encoding);

}  // namespace kestrel
