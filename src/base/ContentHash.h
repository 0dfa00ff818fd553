#pragma once
// Fingerprints of texts and files: a change to the content changes the fingerprint.

#include <string>
#include <string_view>

namespace kestrel {

// SHA-256 of `data` as 64 lower-case hex digits.
std::string ContentHash(std::string_view data);

}  // namespace kestrel
