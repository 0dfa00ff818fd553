#include "handoff/ClientSettings.h"

#include "shell/Context.h"

namespace kestrel {

void TessaronIniStep(Context&) {}

}  // namespace kestrel
