#pragma once
// The digest of a table's content: order-independent and mergeable, so the rows may be read in
// any order and in parts (by several sessions, say) and the parts' digests merged. It is the
// count of the rows with the sum and the exclusive-or of a 64-bit hash of each row's canonical
// values (ContentCanonical.h); a row can also be taken out again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

struct ContentDigest {
  int64_t rows = 0;
  uint64_t sum = 0;
  uint64_t bits = 0;  // exclusive-or

  void Add(uint64_t rowHash) {
    ++rows;
    sum += rowHash;
    bits ^= rowHash;
  }
  void Remove(uint64_t rowHash) {
    --rows;
    sum -= rowHash;
    bits ^= rowHash;
  }
  void Merge(const ContentDigest& other) {
    rows += other.rows;
    sum += other.sum;
    bits ^= other.bits;
  }
  bool operator==(const ContentDigest&) const = default;
};

// The 64-bit hash of a sequence of canonical values (NULL distinct from every text): of a whole
// row, or of a row's key.
uint64_t HashCanonicalValues(const std::vector<std::optional<std::string>>& values);
// The hash of one canonical value.
uint64_t HashCanonicalValue(const std::optional<std::string>& value);

}  // namespace kestrel
