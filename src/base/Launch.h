#pragma once
// Starting another program the way a desktop shell does.

#include <string>

namespace kestrel {

// Starts `file` (a path, or a name looked up in PATH) with `parameter` as its one argument, in a
// session of its own, detached: it does not wait for the program and leaves no child behind. The
// program gets none of the stop signals this one blocks for its watch (BlockStopSignals).
// Returns whether the program could be started; callers that follow the shell's way ignore it.
bool LaunchDetached(const std::string& file, const std::string& parameter);

}  // namespace kestrel
