#include "base/Launch.h"

#include "base/windows/WinApi.h"

namespace kestrel {

namespace {

// One argument quoted as the C runtime's parser reads it back: backslashes are literal except
// before a quote, which they escape.
std::wstring Quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

bool LaunchDetached(const std::string& file, const std::string& parameter) {
  std::wstring commandLine = Quoted(win::Widen(file)) + L" " + Quoted(win::Widen(parameter));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No console of ours and a process group of its own: our console's Ctrl+C and close never reach
  // it, and no handle of ours is inherited.
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        nullptr, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

}  // namespace kestrel
