#include "db/ConnectStep.h"

#include "shell/Context.h"

namespace kestrel {

void ConnectStep(Context&) {}
void orasORAAfterConnect(Context&) {}

}  // namespace kestrel
