#include "shell/Headless.h"

#include <cstdlib>

#include "shell/CommandLine.h"

namespace kestrel {

namespace {
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}
}  // namespace

bool ChooseOffscreenWithoutDisplay(const std::vector<std::string>& args) {
  if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM")) return false;
  if (!ParseCommandLine(args).autoRun) return false;
  return ::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
}

}  // namespace kestrel
