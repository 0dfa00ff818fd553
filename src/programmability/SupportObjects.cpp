#include "programmability/SupportObjects.h"

#include "shell/Context.h"

namespace kestrel {

void SupportObjectsStep(Context&) {}

}  // namespace kestrel
