#include "tables/ContentDigest.h"

#include <xxhash.h>

#include <memory>

namespace kestrel {

namespace {
// Each value is framed (a NULL mark, or a length before its bytes), so ("ab", "c") and ("a", "bc")
// hash apart.
void Feed(XXH3_state_t* state, const std::optional<std::string>& value) {
  if (!value) {
    const unsigned char null = 0;
    XXH3_64bits_update(state, &null, 1);
    return;
  }
  const unsigned char present = 1;
  const uint64_t size = value->size();
  XXH3_64bits_update(state, &present, 1);
  XXH3_64bits_update(state, &size, sizeof size);
  XXH3_64bits_update(state, value->data(), value->size());
}

struct StateFree {
  void operator()(XXH3_state_t* s) const { XXH3_freeState(s); }
};
}  // namespace

uint64_t HashCanonicalValues(const std::vector<std::optional<std::string>>& values) {
  // One state per thread, reused: a row hash costs no allocation.
  thread_local std::unique_ptr<XXH3_state_t, StateFree> state(XXH3_createState());
  XXH3_64bits_reset(state.get());
  for (const auto& v : values) Feed(state.get(), v);
  return XXH3_64bits_digest(state.get());
}

uint64_t HashCanonicalValue(const std::optional<std::string>& value) {
  return HashCanonicalValues({value});
}

}  // namespace kestrel
