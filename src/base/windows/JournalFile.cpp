#include "base/JournalFile.h"

#include "base/windows/WinApi.h"
// aclapi.h after windows.h, whose types it uses.
#include <aclapi.h>

namespace kestrel {

namespace {

// Others may read the journal while it runs, and it may lose its name while open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE AsHandle(intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}

}  // namespace

JournalFile::~JournalFile() {
  Close();
}

JournalFile::JournalFile(JournalFile&& other) noexcept : handle_(other.handle_) {
  other.handle_ = -1;
}

JournalFile& JournalFile::operator=(JournalFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

int JournalFile::Create(const std::string& path) {
  Close();
  win::OwnerOnly ownerOnly;
  if (!ownerOnly.Attributes()) return EACCES;
  HANDLE h = ::CreateFileW(win::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, kShareAll,
                           ownerOnly.Attributes(), CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win::LastErrno();
  // A file that was there keeps its own access list; it gets the owner-only one like a new file.
  if (::GetLastError() == ERROR_ALREADY_EXISTS &&
      ::SetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, ownerOnly.Acl(), nullptr) != ERROR_SUCCESS) {
    ::CloseHandle(h);
    return EACCES;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  return 0;
}

int JournalFile::CreateNameless() {
  Close();
  win::OwnerOnly ownerOnly;
  if (!ownerOnly.Attributes()) return EACCES;
  const std::wstring folder = win::TemporaryFolder();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = folder + L"MgrKestrelLog" + win::UniqueSuffix();
    // Windows has no file without a name: this one goes when its handle closes, also when the
    // program is killed.
    HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, ownerOnly.Attributes(),
                             CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<intptr_t>(h);
      return 0;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return win::LastErrno();
}

bool JournalFile::IsOpen() const {
  return handle_ != -1;
}

int JournalFile::Append(std::string_view data) {
  if (!IsOpen()) return EBADF;
  LARGE_INTEGER end{};
  if (!::SetFilePointerEx(AsHandle(handle_), end, nullptr, FILE_END)) return win::LastErrno();
  return win::WriteAll(AsHandle(handle_), data);
}

int JournalFile::ReadAll(const TextSink& sink) const {
  if (!IsOpen()) return EBADF;
  char buffer[65536];
  uint64_t at = 0;
  while (true) {
    // Reads at an offset: a read elsewhere never moves what this one gives (Append seeks the end).
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!::ReadFile(AsHandle(handle_), buffer, sizeof buffer, &n, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
      return win::LastErrno();
    }
    if (n == 0) return 0;
    sink(std::string_view(buffer, n));
    at += n;
  }
}

void JournalFile::Close() {
  if (!IsOpen()) return;
  ::CloseHandle(AsHandle(handle_));
  handle_ = -1;
}

}  // namespace kestrel
