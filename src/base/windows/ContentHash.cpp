/*
 * Computes SHA-256 digests as lowercase hex through the CNG BCrypt calls and draws random bytes
 * from the system-preferred generator, throwing std::runtime_error on failure.
 */
#include "base/ContentHash.h"

#include <stdexcept>

#include "base/windows/WinApi.h"
// bcrypt.h after windows.h, whose types it uses.
#include <bcrypt.h>

namespace kestrel {

std::string ContentHash(std::string_view data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // 32 bytes is SHA-256's digest size, giving 64 hex characters.
  unsigned char digest[32];
  // ok chains the steps so each runs only when the ones before succeeded; the handles start null
  // and are released only if created, so cleanup works from any point of failure.
  bool ok = BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
            BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // BCryptHashData takes at most 4 GiB at a time.
  while (ok && !data.empty()) {
    // Hashed in slices of at most 1 GiB, which fits a ULONG: 3 GiB of data takes three calls.
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(data.size(), 1u << 30));
    ok = BCRYPT_SUCCESS(
        ::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())), chunk, 0));
    data.remove_prefix(chunk);
  }
  ok = ok && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0));
  if (hash) ::BCryptDestroyHash(hash);
  if (algorithm) ::BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!ok) throw std::runtime_error("Cannot compute a SHA-256 digest");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

std::string RandomBytes(size_t count) {
  std::string out(count, '\0');
  // count 0 skips the generator and returns an empty string.
  if (count > 0 && !BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()),
                                                     static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    throw std::runtime_error("Cannot draw random bytes");
  return out;
}

}  // namespace kestrel
