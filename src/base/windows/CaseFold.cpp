#include "base/CaseFold.h"

#include <mutex>
#include <vector>

#include "base/windows/WinApi.h"

namespace kestrel {

namespace {

// Windows has no case folding: its lower case (the invariant locale's, so no Turkish dotless i),
// mended where simple folding and lower case differ (the characters below, from the Unicode
// character database).
struct Exception {
  char32_t from;
  char32_t to;
};
constexpr Exception kExceptions[] = {{0x00B5, 0x03BC}, {0x0130, 0x0130}, {0x017F, 0x0073}, {0x0345, 0x03B9},
                                     {0x03C2, 0x03C3}, {0x03D0, 0x03B2}, {0x03D1, 0x03B8}, {0x03D5, 0x03C6},
                                     {0x03D6, 0x03C0}, {0x03F0, 0x03BA}, {0x03F1, 0x03C1}, {0x03F5, 0x03B5},
                                     {0x1C80, 0x0432}, {0x1C81, 0x0434}, {0x1C82, 0x043E}, {0x1C83, 0x0441},
                                     {0x1C84, 0x0442}, {0x1C85, 0x0442}, {0x1C86, 0x044A}, {0x1C87, 0x0463},
                                     {0x1C88, 0xA64B}, {0x1E9B, 0x1E61}, {0x1FBE, 0x03B9}};

constexpr DWORD kLower = LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING;

// The lower case of every character of the basic plane, made with one call at first use.
const std::vector<wchar_t>& BasicPlaneLower() {
  static std::vector<wchar_t> table;
  static std::once_flag once;
  std::call_once(once, [] {
    std::vector<wchar_t> chars(0x10000);
    for (size_t c = 0; c < chars.size(); ++c)
      chars[c] = static_cast<wchar_t>(c >= 0xD800 && c <= 0xDFFF ? L' ' : c);  // lone surrogates
    std::vector<wchar_t> lower(chars.size());
    const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, kLower, chars.data(), static_cast<int>(chars.size()),
                                  lower.data(), static_cast<int>(lower.size()), nullptr, nullptr, 0);
    // Simple case mapping keeps the length; a table that did not is not one to trust.
    table = n == static_cast<int>(chars.size()) ? std::move(lower) : std::move(chars);
    for (size_t c = 0xD800; c <= 0xDFFF; ++c) table[c] = static_cast<wchar_t>(c);
  });
  return table;
}

char32_t LowerSupplementary(char32_t c) {
  const char32_t v = c - 0x10000;
  const wchar_t in[2] = {static_cast<wchar_t>(0xD800 + (v >> 10)),
                         static_cast<wchar_t>(0xDC00 + (v & 0x3FF))};
  wchar_t out[4] = {};
  const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, kLower, in, 2, out, 4, nullptr, nullptr, 0);
  if (n != 2 || out[0] < 0xD800 || out[0] > 0xDBFF || out[1] < 0xDC00 || out[1] > 0xDFFF) return c;
  return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) +
         (static_cast<char32_t>(out[1]) - 0xDC00);
}

}  // namespace

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c > 0x10FFFF) return c;
  // Cherokee folds to its upper case, the older letters.
  if (c >= 0x13A0 && c <= 0x13F5) return c;
  if (c >= 0x13F8 && c <= 0x13FD) return c - 8;
  if (c >= 0xAB70 && c <= 0xABBF) return c - 0xAB70 + 0x13A0;
  for (const Exception& e : kExceptions)
    if (e.from == c) return e.to;
  if (c >= 0x10000) return LowerSupplementary(c);
  return static_cast<char32_t>(static_cast<char16_t>(BasicPlaneLower()[c]));
}

}  // namespace kestrel
