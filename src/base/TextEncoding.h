#pragma once
// Conversions between character encodings. Encodings are named as iconv names them: "UTF-8",
// "UTF-16LE", "UTF-16BE", "ASCII", "CP1250" ... "CP1258", "ISO-8859-1" ... "ISO-8859-15".

#include <string>
#include <string_view>

namespace kestrel {

// `in` from `from` into `to`. False when an encoding is unknown, when `in` is not valid in `from`
// (a sequence cut short included) or a character cannot be put into `to`; `out` is unspecified then.
bool ConvertText(const char* to, const char* from, std::string_view in, std::string& out);

// UTF-8 `text` in `charset`, each character the set cannot hold replaced by '?' (as Oracle does)
// and counted in `lost`. `text` unchanged (and `lost` 0) when the set is unknown.
std::string Utf8ToCharset(std::string_view text, const std::string& charset, int& lost);

}  // namespace kestrel
