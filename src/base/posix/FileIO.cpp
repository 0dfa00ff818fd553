/*
 * Reads files, writes them so that a name only ever shows a whole file, and answers small
 * questions about paths, with errno-style codes throughout. Failures throw FileError carrying the
 * errno, or kNotRegularFile, with ErrorText's wording. Both atomic writers fill a temporary file
 * beside the target, fsync it and close it, and only then give it the final name: a rename that
 * replaces, or a hard link that refuses a taken name. The remaining functions wrap stat, realpath,
 * access, umask and unlink and return plain values or error codes.
 */
#include "base/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/Machine.h"

namespace kestrel {

namespace {
// Builds the message from the path and the error's text; [[noreturn]] lets callers use it as the
// last step of a failing branch.
[[noreturn]] void CannotOpen(const std::string& path, int err) {
  throw FileError("Cannot open file \"" + path + "\". " + ErrorText(err), err);
}
}  // namespace

// kNotRegularFile is not an errno value, so it is matched before strerror sees it.
std::string ErrorText(int code) {
  if (code == kNotRegularFile) return "not a regular file";
  return std::strerror(code);
}

// Reads through stdio with no check of the file type, so a pipe or device is read until end of
// file.
std::string ReadWholeFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) CannotOpen(path, errno);
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  bool failed = std::ferror(f);
  // errno is kept before fclose, which may overwrite it.
  int err = errno;
  std::fclose(f);
  if (failed) CannotOpen(path, err);
  return data;
}

// Unlike ReadWholeFile, this refuses a folder (EISDIR) and anything else that is not a regular
// file (kNotRegularFile), checked on the open descriptor.
std::string ReadRegularFile(const std::string& path) {
  // Non-blocking, so that a pipe without a writer is refused rather than waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) CannotOpen(path, errno);
  // Closes the descriptor on every exit, including each CannotOpen throw.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) CannotOpen(path, errno);
  if (S_ISDIR(st.st_mode)) CannotOpen(path, EISDIR);
  if (!S_ISREG(st.st_mode)) CannotOpen(path, kNotRegularFile);
  std::string bytes;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) CannotOpen(path, errno);
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return bytes;
}

void WriteFileAtomically(const std::string& path, std::string_view data) {
  WriteFileAtomically(path, data, DefaultFileMode());
}

// Order matters: temporary file, full write, fsync, close, rename, then fsync of the folder; each
// failure removes the temporary file before throwing.
void WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode) {
  auto fail = [&](int err) {
    throw FileError("Cannot create file \"" + path + "\". " + ErrorText(err), err);
  };
  // The temporary file sits in the target's folder so the rename stays on one file system; mkstemp
  // replaces the XXXXXX in place.
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) fail(errno);
  // mkstemp creates 0600; widen only to what the caller asked for.
  ::fchmod(fd, static_cast<mode_t>(mode));
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      fail(err);
    }
    done += static_cast<size_t>(w);
  }
  // The data is on disk before the rename, so the name never leads to a file whose contents could
  // be lost.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail(err);
  }
  // rename replaces an existing target in one step.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail(err);
  }
  // The rename itself reaches the disk only with its folder: after a power cut, the new file is
  // there or the old one is.
  if (int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// Writes what source produces and gives it the first free name among nameFor(1) to nameFor(tries),
// never replacing a file; returns the name taken. The temporary file is named after nameFor(1).
std::string WriteNewFileAtomically(const std::function<std::string(int n)>& nameFor, int tries,
                                   const TextSource& source, unsigned mode) {
  const std::string first = nameFor(1);
  auto fail = [&](int err) {
    throw FileError("Cannot create file \"" + first + "\". " + ErrorText(err), err);
  };
  std::string tmp = first + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) fail(errno);
  // On every exit, closes the descriptor if it is still open and removes the temporary name; after
  // a successful link the data stays reachable under the new name.
  struct Temp {
    int& fd;
    const std::string& path;
    ~Temp() {
      if (fd >= 0) ::close(fd);
      ::unlink(path.c_str());
    }
  } temp{fd, tmp};
  ::fchmod(fd, static_cast<mode_t>(mode));
  // The first write error is kept and stops further writes; later pieces from source are ignored.
  int writeError = 0;
  source([&](std::string_view piece) {
    while (writeError == 0 && !piece.empty()) {
      const ssize_t w = ::write(fd, piece.data(), piece.size());
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        writeError = errno;
        break;
      }
      piece.remove_prefix(static_cast<size_t>(w));
    }
  });
  if (writeError != 0) fail(writeError);
  if (::fsync(fd) != 0) fail(errno);
  const int closed = ::close(fd);
  // Marked closed so Temp does not close it a second time.
  fd = -1;
  if (closed != 0) fail(errno);
  // A hard link is taken or refused atomically (EEXIST), where a rename would replace.
  for (int n = 1; n <= tries; ++n) {
    const std::string name = n == 1 ? first : nameFor(n);
    if (::link(tmp.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) fail(errno);
  }
  // Every name was taken: with tries 3 and names 1 to 3 all present, this throws EEXIST.
  fail(EEXIST);
  return first;  // not reached
}

// followLinks picks stat over lstat. mode keeps the permission, setuid, setgid and sticky bits
// (07777) without the type bits; on failure only error is set.
PathFacts LookUpPath(const std::string& path, bool followLinks) {
  PathFacts facts;
  struct stat st {};
  const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) {
    facts.error = errno;
    return facts;
  }
  facts.exists = true;
  facts.mode = st.st_mode & 07777;
  return facts;
}

std::string ResolvedPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  // When realpath fails, the path comes back unchanged.
  if (!real) return path;
  std::string out = real;
  std::free(real);
  return out;
}

int WriteAccessError(const std::string& path) {
  // 0 when writable, otherwise the errno from access.
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

unsigned DefaultFileMode() {
  // umask can only be read by setting it, so it is set to 0 and put straight back; with a mask of
  // 022 the result is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int RemoveFile(const std::string& path) {
  // 0 on success, otherwise the errno from unlink.
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

std::FILE* CreateTemporaryFile() {
  return std::tmpfile();
}

}  // namespace kestrel
