/*
 * Loads DLLs and finds their exports behind the platform-neutral shared-library calls, passing the
 * HMODULE around as void*. When a load fails, why is filled with the system's text for the error
 * followed by its number, built by SystemMessage.
 */
#include "base/SharedLibrary.h"

#include "base/windows/WinApi.h"

namespace kestrel {

namespace {

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates text itself, which LocalFree
  // releases. n is its length in characters, and 0 means no text.
  std::wstring message = n > 0 ? std::wstring(text, n) : std::wstring();
  if (text) ::LocalFree(text);
  // Trimming the trailing full stop and line break lets " (Windows error N)" follow the words
  // directly.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                              message.back() == L'.'))
    message.pop_back();
  if (message.empty()) return "Windows error " + std::to_string(error);
  return win::Narrow(message) + " (Windows error " + std::to_string(error) + ")";
}

}  // namespace

void* OpenSharedLibrary(const std::string& path, std::string& why) {
  const std::wstring wide = win::Widen(path);
  // A library named by its path finds the libraries it needs in its own folder first, as
  // Instant Client's oci.dll needs.
  const bool hasFolder = wide.find_first_of(L"/\\") != std::wstring::npos;
  HMODULE module = ::LoadLibraryExW(wide.c_str(), nullptr, hasFolder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
  if (!module) why = SystemMessage(::GetLastError());
  return reinterpret_cast<void*>(module);
}

void* SharedLibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

const char* SharedLibraryLoaderHint() {
  return "add its folder to PATH";
}

}  // namespace kestrel
