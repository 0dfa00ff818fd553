#include "base/TextEncoding.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/windows/WinApi.h"

namespace kestrel {

namespace {

constexpr UINT kUtf16LE = 1200;
constexpr UINT kUtf16BE = 1201;
constexpr UINT kAscii = 20127;

bool SameName(const char* a, const char* b) {
  return ::_stricmp(a, b) == 0;
}

// The Windows code page of an encoding named as iconv names it; 0 when Windows has none.
UINT CodePageOf(const char* name) {
  if (SameName(name, "UTF-8") || SameName(name, "UTF8")) return CP_UTF8;
  if (SameName(name, "UTF-16LE")) return kUtf16LE;
  if (SameName(name, "UTF-16BE")) return kUtf16BE;
  if (SameName(name, "ASCII") || SameName(name, "US-ASCII")) return kAscii;
  if (::_strnicmp(name, "CP", 2) == 0) {
    const int n = std::atoi(name + 2);
    return n >= 1250 && n <= 1258 ? static_cast<UINT>(n) : 0;
  }
  if (::_strnicmp(name, "ISO-8859-", 9) == 0) {
    // Windows has parts 1 to 9, 13 and 15.
    const int part = std::atoi(name + 9);
    if ((part >= 1 && part <= 9) || part == 13 || part == 15) return 28590 + static_cast<UINT>(part);
  }
  return 0;
}

void SwapBytes(std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
}

// UTF-16 with its surrogates in pairs: what iconv accepts as UTF-16.
bool PairedSurrogates(std::wstring_view w) {
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] >= 0xD800 && w[i] <= 0xDBFF) {
      if (i + 1 == w.size() || w[i + 1] < 0xDC00 || w[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (w[i] >= 0xDC00 && w[i] <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool ToWide(UINT page, std::string_view in, std::wstring& out) {
  out.clear();
  if (page == kUtf16LE || page == kUtf16BE) {
    if (in.size() % 2 != 0) return false;
    std::string bytes(in);
    if (page == kUtf16BE) SwapBytes(bytes);
    out.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    return PairedSurrogates(out);
  }
  if (in.empty()) return true;
  if (page == kAscii) {
    for (unsigned char c : in)
      if (c >= 0x80) return false;
  }
  const int size = static_cast<int>(in.size());
  const int n = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  return ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in.data(), size, out.data(), n) == n;
}

// False when a character has no place in `page`; `usedDefault` is left to the caller that wants
// the '?' in place of such characters.
bool FromWide(UINT page, std::wstring_view in, std::string& out, bool* usedDefault = nullptr) {
  out.clear();
  if (page == kUtf16LE || page == kUtf16BE) {
    if (!PairedSurrogates(in)) return false;
    out.assign(reinterpret_cast<const char*>(in.data()), in.size() * 2);
    if (page == kUtf16BE) SwapBytes(out);
    return true;
  }
  if (in.empty()) return true;
  const int size = static_cast<int>(in.size());
  const bool unicode = page == CP_UTF8;
  // UTF-8 refuses lone surrogates; a code page gets no "best fit" look-alikes (é as e), only the
  // default character, which the caller sees.
  const DWORD flags = unicode ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL used = FALSE;
  BOOL* usedPtr = unicode ? nullptr : &used;
  const int n = ::WideCharToMultiByte(page, flags, in.data(), size, nullptr, 0, nullptr, usedPtr);
  if (n <= 0) return false;
  out.resize(static_cast<size_t>(n));
  used = FALSE;
  if (::WideCharToMultiByte(page, flags, in.data(), size, out.data(), n, unicode ? nullptr : "?", usedPtr) !=
      n)
    return false;
  if (usedDefault) *usedDefault = used;
  return usedDefault || !used;
}

// The length of the UTF-8 sequence that starts `s`, 0 when none does.
size_t Utf8SequenceLength(std::string_view s) {
  const auto c = static_cast<unsigned char>(s[0]);
  const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || n > s.size()) return 0;
  std::wstring probe;
  return ToWide(CP_UTF8, s.substr(0, n), probe) ? n : 0;
}

}  // namespace

bool ConvertText(const char* to, const char* from, std::string_view in, std::string& out) {
  const UINT target = CodePageOf(to);
  const UINT source = CodePageOf(from);
  if (target == 0 || source == 0) return false;
  std::wstring wide;
  return ToWide(source, in, wide) && FromWide(target, wide, out);
}

std::string Utf8ToCharset(std::string_view text, const std::string& charset, int& lost) {
  lost = 0;
  const UINT page = CodePageOf(charset.c_str());
  if (page == 0) return std::string(text);
  std::wstring wide;
  std::string out;
  bool used = false;
  // The whole text at once, the usual case; one character at a time only to count what is lost.
  if (ToWide(CP_UTF8, text, wide) && FromWide(page, wide, out, &used) && !used) return out;
  out.clear();
  while (!text.empty()) {
    const size_t n = Utf8SequenceLength(text);
    std::string piece;
    if (n > 0 && ToWide(CP_UTF8, text.substr(0, n), wide) && FromWide(page, wide, piece)) {
      out += piece;
      text.remove_prefix(n);
      continue;
    }
    // Not in the set, or not UTF-8 at all: one '?' for the character and its continuation bytes.
    ++lost;
    out += '?';
    size_t skip = 1;
    while (skip < text.size() && (static_cast<unsigned char>(text[skip]) & 0xC0) == 0x80) ++skip;
    text.remove_prefix(skip);
  }
  return out;
}

}  // namespace kestrel
