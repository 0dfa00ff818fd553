#pragma once
// Where no display exists, an unattended run goes headless by itself; a window needs a display.

#include <string>

namespace kestrel {

struct CommandLine;

// DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set (to anything but "").
bool DisplayNamed();

// With no display named and "/A" on the command line, sets QT_QPA_PLATFORM to "offscreen" and
// returns true; else changes nothing and returns false. Call it before the application object
// exists.
bool ChooseOffscreenWithoutDisplay(const CommandLine& commandLine);

// Without XDG_RUNTIME_DIR, Qt warns on standard error at start ("XDG_RUNTIME_DIR not set") and
// scripts that read any such output as a failure trip on it. This folder (created readable by its
// owner only in the temporary folder) stands in for it while the program runs; it is removed by
// Remove or at destruction. Does nothing when XDG_RUNTIME_DIR is set.
class PrivateRuntimeFolder {
 public:
  PrivateRuntimeFolder();
  ~PrivateRuntimeFolder() { Remove(); }
  PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
  PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;
  // Removes the folder and whatever Qt left in it; safe to call twice.
  void Remove();

 private:
  std::string path_;
};

}  // namespace kestrel
