#include "tables/CreateRIs.h"

#include "shell/Context.h"

namespace kestrel {

void CreateRIsStep(Context&) {}

}  // namespace kestrel
