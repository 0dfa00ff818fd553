#include "base/Machine.h"

namespace kestrel {

std::string DirectoryOf(const std::string& path) {
  const size_t separator = LastPathSeparator(path);
  if (separator == std::string::npos) return "./";
  return path.substr(0, separator + 1);
}

std::string FileNameOf(const std::string& path) {
  const size_t separator = LastPathSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace kestrel
