/*
 * Computes SHA-256 digests as lowercase hex and draws random bytes through OpenSSL, throwing
 * std::runtime_error whenever the library reports a failure.
 */
#include "base/ContentHash.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace kestrel {

std::string ContentHash(std::string_view data) {
  // The unique_ptr frees the digest context on every exit, including the throw below.
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(md.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(md.get(), digest, &size) != 1)
    throw std::runtime_error("Cannot compute a SHA-256 digest");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // Each byte becomes two hex digits, high nibble first: 0xA7 gives "a7", so SHA-256's 32 bytes
  // give 64 characters.
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

std::string RandomBytes(size_t count) {
  std::string out(count, '\0');
  // A count of zero skips RAND_bytes and returns an empty string.
  if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("Cannot draw random bytes");
  return out;
}

}  // namespace kestrel
