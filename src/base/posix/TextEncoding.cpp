/*
 * Converts text between character sets with iconv. ConvertText fails on the first character it
 * cannot convert; Utf8ToCharset writes '?' for each such character, counts it in lost and carries
 * on. Converter owns the iconv descriptor for one call and closes it only when iconv_open
 * succeeded.
 */
#include "base/TextEncoding.h"

#include <iconv.h>

#include <cerrno>

namespace kestrel {

namespace {
struct Converter {
  Converter(const char* to, const char* from) : cd(::iconv_open(to, from)) {}
  ~Converter() {
    if (Open()) ::iconv_close(cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open returns (iconv_t)-1 on failure.
  bool Open() const { return cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t cd;
};
}  // namespace

bool ConvertText(const char* to, const char* from, std::string_view in, std::string& out) {
  Converter c(to, from);
  if (!c.Open()) return false;
  out.clear();
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[4096];
  // Output goes through a 4096-byte buffer; E2BIG only means the buffer filled, so its contents
  // are appended and the loop goes on.
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    const size_t rc = ::iconv(c.cd, &src, &srcLeft, &dst, &dstLeft);
    // Appended before the error check, so on false out holds what was converted up to the bad
    // input.
    out.append(buf, sizeof buf - dstLeft);
    // EILSEQ: an invalid sequence or a character `to` cannot hold; EINVAL: one cut short.
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

std::string Utf8ToCharset(std::string_view text, const std::string& charset, int& lost) {
  lost = 0;
  Converter c(charset.c_str(), "UTF-8");
  // An unknown charset returns the text unchanged, with lost at 0.
  if (!c.Open()) return std::string(text);
  std::string out;
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  // The input size plus 8 is a first guess at the output size; E2BIG loops for the rest.
  std::string buffer(text.size() + 8, '\0');
  while (inLeft > 0) {
    char* o = buffer.data();
    size_t outLeft = buffer.size();
    const size_t rc = ::iconv(c.cd, &in, &inLeft, &o, &outLeft);
    out.append(buffer.data(), o);
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A character the set cannot hold: replaced, as Oracle does, and skipped here.
    ++lost;
    out += '?';
    size_t skip = 1;
    while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
    in += skip;
    inLeft -= skip;
  }
  return out;
}

}  // namespace kestrel
