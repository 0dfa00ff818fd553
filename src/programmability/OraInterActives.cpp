#include "programmability/OraInterActives.h"

#include "shell/Context.h"

namespace kestrel {

void OraInterActivesStep(Context&) {}

}  // namespace kestrel
