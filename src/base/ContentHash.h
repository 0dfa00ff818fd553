#pragma once
// Fingerprints of texts and files (a change to the content changes the fingerprint), and random
// bytes from the same cryptographic library.

#include <string>
#include <string_view>

namespace kestrel {

// SHA-256 of `data` as 64 lower-case hex digits.
std::string ContentHash(std::string_view data);

// `count` bytes from the platform's cryptographically secure generator. Throws std::runtime_error
// when it gives none.
std::string RandomBytes(size_t count);

}  // namespace kestrel
