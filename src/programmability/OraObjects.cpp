#include "programmability/OraObjects.h"

#include "shell/Context.h"

namespace kestrel {

void OraObjectsStep(Context&) {}

}  // namespace kestrel
