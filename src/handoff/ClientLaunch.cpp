#include "handoff/ClientLaunch.h"

#include "shell/Context.h"

namespace kestrel {

void FinishStep(Context&) {}

}  // namespace kestrel
