/*
 * Provides the file helpers on wide-character Win32 calls, mapping errors to errno values so
 * callers see the same FileError codes on every platform. Reads go through Read, which checks for
 * a folder first and, for ReadRegularFile, refuses handles that are not disk files. Writes create
 * a new temporary file beside the target, owner-only when the mode gives others nothing, then
 * write it, flush it, close it, and move it onto the name with MoveInPlace, which retries brief
 * locks. RemoveFile frees the name at once where it can, and CreateTemporaryFile hands out a stdio
 * stream whose file is deleted when closed.
 */
#include "base/FileIO.h"

#include <fcntl.h>
#include <io.h>

#include <cstring>

#include "base/windows/WinApi.h"

namespace kestrel {

namespace {

// Sharing every access keeps this program's handles from blocking others that read, write, rename
// or delete the same file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// verb gives the message "Cannot open" or "Cannot create".
[[noreturn]] void Fail(const char* verb, const std::string& path, int code) {
  throw FileError(std::string("Cannot ") + verb + " file \"" + path + "\". " + ErrorText(code), code);
}

std::string Read(const std::string& path, bool regularOnly) {
  const std::wstring wide = win::Widen(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  // A folder is reported as EISDIR, as on POSIX.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    Fail("open", path, EISDIR);
  win::Handle file(::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) Fail("open", path, win::LastErrno());
  // A console, a printer port or a pipe: never a settings file, and a read might wait for ever.
  if (regularOnly && ::GetFileType(file.get()) != FILE_TYPE_DISK) Fail("open", path, kNotRegularFile);
  std::string data;
  char buffer[65536];
  while (true) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      // A broken pipe means the writer has closed: treated as end of file.
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;
      // Read errors are reported with the verb "open".
      Fail("open", path, win::LastErrno());
    }
    if (n == 0) break;
    data.append(buffer, n);
  }
  return data;
}

// Creates a new temporary file beside `path`, owner-only when `mode` allows no one else.
win::Handle CreateTemporaryBeside(const std::string& path, unsigned mode, std::wstring& tmp, int& error) {
  // If owner-only security attributes cannot be built, creation fails with EACCES instead of
  // making a file others could read.
  win::OwnerOnly ownerOnly;
  SECURITY_ATTRIBUTES* security = nullptr;
  // No group or other bits: 0600 gets owner-only security, 0644 the folder's default.
  if ((mode & 077) == 0) {
    security = ownerOnly.Attributes();
    if (!security) {
      error = EACCES;
      return win::Handle();
    }
  }
  const std::wstring base = win::Widen(path);
  // Up to 100 fresh names; CREATE_NEW refuses an existing file, and only that refusal moves on to
  // the next name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = base + win::UniqueSuffix();
    win::Handle h(
        ::CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.valid()) return win::Handle(h.release());
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  error = win::LastErrno();
  return win::Handle();
}

// Replaces or takes the name; a virus scanner or an indexer holding the target for a moment makes
// Windows refuse with a sharing violation or access denied, so those are tried again a few times.
bool MoveInPlace(const std::wstring& from, const std::wstring& to, bool replace) {
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
    const DWORD error = ::GetLastError();
    // Ten retries 20 ms apart add at most about 0.2 s; other errors fail at once.
    if (attempt >= 10 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) return false;
    // A folder of that name is not a passing lock.
    const DWORD attributes = ::GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      ::SetLastError(error);
      return false;
    }
    ::Sleep(20);
    ::SetLastError(error);
  }
}

// EISDIR when the path is a folder, otherwise 0 so the caller falls back to the last error.
int DirectoryError(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : 0;
}

}  // namespace

std::string ErrorText(int code) {
  if (code == kNotRegularFile) return "not a regular file";
  return std::strerror(code);
}

std::string ReadWholeFile(const std::string& path) {
  return Read(path, false);
}

std::string ReadRegularFile(const std::string& path) {
  return Read(path, true);
}

void WriteFileAtomically(const std::string& path, std::string_view data) {
  WriteFileAtomically(path, data, DefaultFileMode());
}

// The first error wins; a failure at any step deletes the temporary file and throws.
void WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode) {
  std::wstring tmp;
  int error = 0;
  win::Handle file = CreateTemporaryBeside(path, mode, tmp, error);
  if (!file.valid()) Fail("create", path, error);
  error = win::WriteAll(file.get(), data);
  if (error == 0 && !::FlushFileBuffers(file.get())) error = win::LastErrno();
  // Closing always happens; its failure is recorded only when nothing failed earlier.
  if (!file.Close() && error == 0) error = win::LastErrno();
  const std::wstring target = win::Widen(path);
  if (error == 0 && !MoveInPlace(tmp, target, true)) {
    // A folder at the target is reported as EISDIR.
    error = DirectoryError(target);
    if (error == 0) error = win::LastErrno();
  }
  if (error != 0) {
    ::DeleteFileW(tmp.c_str());
    Fail("create", path, error);
  }
}

// Writes what source produces and gives it the first free name among nameFor(1) to nameFor(tries),
// returning the name taken; the temporary file is named after nameFor(1).
std::string WriteNewFileAtomically(const std::function<std::string(int n)>& nameFor, int tries,
                                   const TextSource& source, unsigned mode) {
  const std::string first = nameFor(1);
  std::wstring tmp;
  int error = 0;
  win::Handle file = CreateTemporaryBeside(first, mode, tmp, error);
  if (!file.valid()) Fail("create", first, error);
  // Closes the handle and deletes the temporary file on every exit, unless keep is set after a
  // successful move.
  struct Temp {
    win::Handle& file;
    const std::wstring& path;
    bool keep = false;
    ~Temp() {
      file.Close();
      if (!keep) ::DeleteFileW(path.c_str());
    }
  } temp{file, tmp};
  // After the first write error, later pieces are skipped.
  source([&](std::string_view piece) {
    if (error == 0) error = win::WriteAll(file.get(), piece);
  });
  if (error != 0) Fail("create", first, error);
  if (!::FlushFileBuffers(file.get())) Fail("create", first, win::LastErrno());
  if (!file.Close()) Fail("create", first, win::LastErrno());
  // A rename that may not replace takes a free name or is refused, atomically: two programs never
  // get the same name, and the name never shows a file half written.
  for (int n = 1; n <= tries; ++n) {
    const std::string name = n == 1 ? first : nameFor(n);
    if (MoveInPlace(tmp, win::Widen(name), false)) {
      temp.keep = true;
      return name;
    }
    const DWORD why = ::GetLastError();
    // Any refusal other than "exists" fails at once, mapped to an errno value.
    if (why != ERROR_ALREADY_EXISTS && why != ERROR_FILE_EXISTS) Fail("create", first, win::ErrnoOf(why));
  }
  // Every name was taken: EEXIST.
  Fail("create", first, EEXIST);
}

// mode is made from attributes alone: a read-only file gives 0444, anything else, folders
// included, 0666.
PathFacts LookUpPath(const std::string& path, bool followLinks) {
  PathFacts facts;
  const std::wstring wide = win::Widen(path);
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) attributes = data.dwFileAttributes;
  // Only with followLinks is a reparse point resolved; otherwise the link's own attributes stand.
  if (attributes != INVALID_FILE_ATTRIBUTES && followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // What the link leads to, through a handle that follows it.
    win::Handle h(::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    attributes = h.valid() && ::GetFileInformationByHandle(h.get(), &info) ? info.dwFileAttributes
                                                                           : INVALID_FILE_ATTRIBUTES;
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // The errno comes from whichever call failed last.
    facts.error = win::LastErrno();
    return facts;
  }
  facts.exists = true;
  facts.mode =
      (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0444 : 0666;
  return facts;
}

// Resolves the name through an open handle; any failure returns the path unchanged.
std::string ResolvedPath(const std::string& path) {
  win::Handle h(::CreateFileW(win::Widen(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) return path;
  std::wstring buffer(MAX_PATH, L'\0');
  // The first try uses MAX_PATH characters; when that is too small, n is the size needed, the
  // buffer grows to it, and the second try fills it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = ::GetFinalPathNameByHandleW(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return path;
    // A result smaller than the buffer is the length without the terminating zero.
    if (n < buffer.size()) {
      buffer.resize(n);
      // "\\?\C:\x" is "C:\x"; "\\?\UNC\server\share" is "\\server\share".
      if (buffer.starts_with(L"\\\\?\\UNC\\"))
        return "\\\\" + win::Narrow(std::wstring_view(buffer).substr(8));
      if (buffer.starts_with(L"\\\\?\\")) return win::Narrow(std::wstring_view(buffer).substr(4));
      return win::Narrow(buffer);
    }
    buffer.resize(n);
  }
  return path;
}

// 0 when writing looks allowed, otherwise an errno value; a read-only file gives EACCES without
// being opened.
int WriteAccessError(const std::string& path) {
  const std::wstring wide = win::Widen(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win::LastErrno();
  const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
  if (!folder && (attributes & FILE_ATTRIBUTE_READONLY)) return EACCES;
  // Opening for writing asks the access list without changing anything.
  win::Handle h(::CreateFileW(wide.c_str(), folder ? FILE_ADD_FILE : FILE_WRITE_DATA, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.valid()) return 0;
  const DWORD error = ::GetLastError();
  // Open elsewhere without sharing: busy, not forbidden.
  return error == ERROR_SHARING_VIOLATION ? 0 : win::ErrnoOf(error);
}

unsigned DefaultFileMode() {
  // No umask here: 0666 has group bits, so CreateTemporaryBeside uses default security.
  return 0666;
}

int RemoveFile(const std::string& path) {
  const std::wstring wide = win::Widen(path);
  // FILE_FLAG_OPEN_REPARSE_POINT removes a link itself rather than what it leads to.
  win::Handle h(::CreateFileW(wide.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return win::LastErrno();
  // Windows 10 and later drop the name at once, even while the file is open elsewhere.
  FILE_DISPOSITION_INFO_EX posix{FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
  constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);  // FileDispositionInfoEx
  // On success the name is already gone; otherwise the older path below is taken.
  if (::SetFileInformationByHandle(h.get(), kDispositionInfoEx, &posix, sizeof posix)) return 0;
  // Elsewhere an open file keeps its name until it is closed, and the name cannot be taken again:
  // it moves aside first, to the temporary folder or else beside itself (a rename stays on its
  // volume), and goes when the last handle closes.
  const size_t slash = wide.find_last_of(L"/\\");
  // The folder part with its trailing separator, or empty when the path has none.
  const std::wstring besides = wide.substr(0, slash == std::wstring::npos ? 0 : slash + 1);
  for (const std::wstring& folder : {win::TemporaryFolder(), besides}) {
    const std::wstring aside = folder + L"~kestrel" + win::UniqueSuffix() + L".deleted";
    // FILE_RENAME_INFO ends in the name's first character, so the buffer adds room for all of
    // them.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + aside.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // Never overwrites another file to make room.
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(aside.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, aside.c_str(), aside.size() * sizeof(wchar_t));
    // The first rename that succeeds ends the loop; if both fail, the file is still marked for
    // deletion under its own name.
    if (::SetFileInformationByHandle(h.get(), FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
      break;
  }
  // The file goes when its last handle closes; a failure here is returned as an errno value.
  FILE_DISPOSITION_INFO dispose{TRUE};
  if (!::SetFileInformationByHandle(h.get(), FileDispositionInfo, &dispose, sizeof dispose))
    return win::LastErrno();
  return 0;
}

// Like std::tmpfile: null with errno set on failure. FILE_FLAG_DELETE_ON_CLOSE removes the file
// once the stream is closed.
std::FILE* CreateTemporaryFile() {
  const std::wstring folder = win::TemporaryFolder();
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    const std::wstring name = folder + L"MgrKestrel" + win::UniqueSuffix();
    h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    errno = win::LastErrno();
    return nullptr;
  }
  // On success the descriptor owns the handle; on failure the handle is closed here.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    ::CloseHandle(h);
    // EMFILE is reported, as if descriptors had run out.
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* f = ::_fdopen(fd, "w+b");
  // Closing the descriptor also closes the handle it owns.
  if (!f) ::_close(fd);
  return f;
}

}  // namespace kestrel
