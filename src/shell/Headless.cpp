#include "shell/Headless.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "shell/CommandLine.h"

namespace kestrel {

namespace {
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}
}  // namespace

bool DisplayNamed() {
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
}

bool ChooseOffscreenWithoutDisplay(const CommandLine& commandLine) {
  if (DisplayNamed() || !commandLine.autoRun) return false;
  return ::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;
}

PrivateRuntimeFolder::PrivateRuntimeFolder() {
  if (Set("XDG_RUNTIME_DIR")) return;
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "MgrKestrel-runtime-XXXXXX").string();
  if (ec) pattern = "/tmp/MgrKestrel-runtime-XXXXXX";
  // mkdtemp makes it 0700, as Qt wants a runtime folder to be.
  if (::mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

void PrivateRuntimeFolder::Remove() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  path_.clear();
}

}  // namespace kestrel
