/*
 * Answers questions about this machine and its paths: the host name, the running executable from
 * /proc/self/exe, absolute paths, the last '/', and local time through localtime_r.
 */
#include "base/Machine.h"

#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace kestrel {

std::string LocalHostName() {
  char name[HOST_NAME_MAX + 1] = {};
  // gethostname gets one byte less than the zeroed buffer, so the name always ends in a zero; a
  // failure or an empty name gives "localhost".
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::string ExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An empty string when the link cannot be read.
  return ec ? std::string() : p.string();
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  std::error_code ec;
  auto p = std::filesystem::absolute(path, ec);
  // A relative path is resolved against the current folder; on error the input comes back
  // unchanged.
  return ec ? path : p.string();
}

size_t LastPathSeparator(std::string_view path) {
  return path.find_last_of('/');
}

std::tm LocalTime(std::time_t t) {
  std::tm out{};
  ::localtime_r(&t, &out);
  return out;
}

}  // namespace kestrel
