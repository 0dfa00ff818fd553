#include "tables/MigratePreamble.h"

#include "shell/Context.h"

namespace kestrel {

void MigratePreamble(Context&) {}

}  // namespace kestrel
