#pragma once
// Where no display exists, an unattended run goes headless by itself.

#include <string>
#include <vector>

namespace kestrel {

// With neither DISPLAY nor WAYLAND_DISPLAY nor QT_QPA_PLATFORM set and "/A" among `args` (the
// arguments after the program path), sets QT_QPA_PLATFORM to "offscreen" and returns true; else
// changes nothing and returns false. Call it before the application object exists.
bool ChooseOffscreenWithoutDisplay(const std::vector<std::string>& args);

}  // namespace kestrel
