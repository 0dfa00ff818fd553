#include "tables/CreateIndexes.h"

#include "shell/Context.h"

namespace kestrel {

void CreateIndexesStep(Context&) {}

}  // namespace kestrel
