/*
 * Answers questions about the running machine and process: its DNS host name, the program's own
 * path, a path made absolute, the last separator and the local time. Windows wide strings come
 * back as UTF-8 through win::Narrow, and failures fall back to a plain value rather than an error.
 */
#include "base/Machine.h"

#include "base/windows/WinApi.h"

namespace kestrel {

std::string LocalHostName() {
  wchar_t name[256];
  DWORD size = 256;
  // size goes in as the buffer's capacity in characters and comes back as the name's length
  // without its terminator. A failed call or an empty name gives "localhost".
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0) return "localhost";
  return win::Narrow(std::wstring_view(name, size));
}

std::string ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) return win::Narrow(std::wstring_view(buffer.data(), n));
    // n equal to the buffer size means the path was cut short. The buffer doubles from MAX_PATH
    // and gives up, returning "", once it holds 32768 characters.
    if (buffer.size() >= 32768) return "";
    buffer.resize(buffer.size() * 2);
  }
}

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  // "C:\x", "C:/x" and "\\server\share\x" are absolute; "C:x" and "\x" still depend on the
  // current drive or folder.
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool unc =
      path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
  if (drive || unc) return path;
  const std::wstring wide = win::Widen(path);
  const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  // The sizing call counts the terminator and this call does not, so success means got < n.
  // Anything else returns the input unchanged.
  if (got == 0 || got >= n) return path;
  full.resize(got);
  return win::Narrow(full);
}

size_t LastPathSeparator(std::string_view path) {
  return path.find_last_of("/\\");
}

std::tm LocalTime(std::time_t t) {
  std::tm out{};
  ::localtime_s(&out, &t);
  return out;
}

}  // namespace kestrel
