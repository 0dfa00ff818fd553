#pragma once
// Facts about the running program and its machine.

#include <string>

namespace kestrel {

// The machine's host name; "localhost" when it cannot be had.
std::string LocalHostName();
// The full path of the running executable; "" when it cannot be had.
std::string ExecutablePath();
// The folder of `path` with a trailing "/" ("./" for a bare file name).
std::string DirectoryOf(const std::string& path);
// `path` made absolute against the current folder; an absolute path is returned as it is.
std::string AbsolutePath(const std::string& path);

}  // namespace kestrel
