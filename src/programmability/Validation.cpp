#include "programmability/Validation.h"

#include "shell/Context.h"

namespace kestrel {

void ValidationStep(Context&) {}

}  // namespace kestrel
