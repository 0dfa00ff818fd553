#include "tables/ContentDigest.h"

#include <xxhash.h>

#include <string>

namespace kestrel {

namespace {
// Each value is framed (a NULL mark, or a mark and the length before its bytes), so ("ab", "c")
// and ("a", "bc") hash apart. The framed row is hashed in one call: cheaper than feeding a
// streaming state three times per value.
void Frame(std::string& out, const std::optional<std::string>& value) {
  if (!value) {
    out += '\0';
    return;
  }
  const uint64_t size = value->size();
  out += '\1';
  out.append(reinterpret_cast<const char*>(&size), sizeof size);
  out += *value;
}
}  // namespace

uint64_t HashCanonicalValues(const std::vector<std::optional<std::string>>& values) {
  thread_local std::string framed;  // reused: a row hash costs no allocation
  framed.clear();
  for (const auto& v : values) Frame(framed, v);
  return XXH3_64bits(framed.data(), framed.size());
}

uint64_t HashCanonicalValue(const std::optional<std::string>& value) {
  thread_local std::string framed;
  framed.clear();
  Frame(framed, value);
  return XXH3_64bits(framed.data(), framed.size());
}

}  // namespace kestrel
