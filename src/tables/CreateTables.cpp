#include "tables/CreateTables.h"

#include "shell/Context.h"

namespace kestrel {

void CreateTablesStep(Context&) {}

}  // namespace kestrel
