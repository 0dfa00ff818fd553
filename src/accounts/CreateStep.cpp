#include "accounts/CreateStep.h"

#include "shell/Context.h"

namespace kestrel {

void CreateStep(Context&) {}
bool UserExists(Context&, const std::string&) { return false; }

}  // namespace kestrel
