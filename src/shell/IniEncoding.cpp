#include "shell/IniEncoding.h"

#include "base/TextEncoding.h"

namespace kestrel {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

}  // namespace

const char* EncodingName(IniEncoding encoding) {
  switch (encoding) {
    case IniEncoding::Plain:
      return "the ANSI code page";
    case IniEncoding::Utf8Bom:
      return "UTF-8 with a byte-order mark";
    case IniEncoding::Utf16LE:
      return "UTF-16 (little-endian)";
    case IniEncoding::Utf16BE:
      return "UTF-16 (big-endian)";
  }
  return "";
}

DecodedText DecodeIniText(std::string_view bytes) {
  DecodedText out;
  if (bytes.starts_with(kUtf8Mark)) {
    out.text = bytes.substr(kUtf8Mark.size());
    out.encoding = IniEncoding::Utf8Bom;
    return out;
  }
  // FF FE 00 00 is UTF-32's mark, and UTF-16's followed by a NUL character no settings file holds.
  if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
      bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
    throw EncodingError(
        "stored in UTF-32, an encoding this program cannot read or write; save it as UTF-8 or UTF-16");
  const bool le = bytes.starts_with(kUtf16LEMark);
  if (le || bytes.starts_with(kUtf16BEMark)) {
    out.encoding = le ? IniEncoding::Utf16LE : IniEncoding::Utf16BE;
    if (!ConvertText("UTF-8", le ? "UTF-16LE" : "UTF-16BE", bytes.substr(2), out.text))
      throw EncodingError("not valid UTF-16 although it starts with UTF-16's byte-order mark");
    return out;
  }
  if (bytes.find('\0') != std::string_view::npos)
    throw EncodingError(
        "holds NUL bytes: not text in the ANSI code page or UTF-8 (UTF-16 saved without its byte-order "
        "mark?)");
  out.text = bytes;
  return out;
}

std::string EncodeIniText(std::string_view text, IniEncoding encoding) {
  switch (encoding) {
    case IniEncoding::Plain:
      return std::string(text);
    case IniEncoding::Utf8Bom:
      return std::string(kUtf8Mark) + std::string(text);
    case IniEncoding::Utf16LE:
    case IniEncoding::Utf16BE: {
      const bool le = encoding == IniEncoding::Utf16LE;
      std::string out;
      if (!ConvertText(le ? "UTF-16LE" : "UTF-16BE", "UTF-8", text, out))
        throw EncodingError("a value is not UTF-8 text and cannot be written into a file stored in UTF-16");
      return std::string(le ? kUtf16LEMark : kUtf16BEMark) + out;
    }
  }
  return std::string(text);
}

}  // namespace kestrel
