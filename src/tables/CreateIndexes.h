#pragma once

namespace kestrel {

class Context;

// Create Indexes: primary keys (with their NULL fill-up) and indexes.
void CreateIndexesStep(Context& ctx);

}  // namespace kestrel
