#pragma once
// Reading and writing whole files. Writes go to a temporary file beside the target and are
// renamed over it, so a file is written whole or not at all.

#include <string>
#include <string_view>

namespace kestrel {

// Throws std::runtime_error "Cannot open file \"<path>\". <reason>".
std::string ReadWholeFile(const std::string& path);
// Throws std::runtime_error "Cannot create file \"<path>\". <reason>"; the target is untouched then.
void WriteFileAtomically(const std::string& path, std::string_view data);
// The same, giving the file the permission bits `mode` (e.g. 0600 for a file that holds
// passwords); the file never exists with wider permissions, not even for a moment.
void WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode);

}  // namespace kestrel
