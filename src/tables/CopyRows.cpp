#include "tables/CopyRows.h"

#include "shell/Context.h"

namespace kestrel {

void CopyRowsStep(Context&) {}

}  // namespace kestrel
