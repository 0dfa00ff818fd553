#pragma once
// Facts about the running program and its machine, and the one way to take a path apart.

#include <ctime>
#include <string>
#include <string_view>

namespace kestrel {

// The machine's host name; "localhost" when it cannot be had.
std::string LocalHostName();
// The full path of the running executable; "" when it cannot be had.
std::string ExecutablePath();
// `path` made absolute against the current folder; an absolute path is returned as it is.
std::string AbsolutePath(const std::string& path);

// The position of the last folder separator in `path` ('/'; on Windows '/' or '\\'), or npos.
size_t LastPathSeparator(std::string_view path);
// The folder of `path` with its trailing separator ("./" for a bare file name).
std::string DirectoryOf(const std::string& path);
// The file name of `path`: what follows the last separator.
std::string FileNameOf(const std::string& path);

// `t` in the machine's local time zone.
std::tm LocalTime(std::time_t t);

}  // namespace kestrel
