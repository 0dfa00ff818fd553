#include "db/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kestrel {

std::string ReadWholeFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    const int err = errno;
    throw FileError("Cannot open file \"" + path + "\". " + std::strerror(err), err);
  }
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  bool failed = std::ferror(f);
  int err = errno;
  std::fclose(f);
  if (failed) throw FileError("Cannot open file \"" + path + "\". " + std::strerror(err), err);
  return data;
}

void WriteFileAtomically(const std::string& path, std::string_view data) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  WriteFileAtomically(path, data, 0666 & ~mask);
}

void WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode) {
  auto fail = [&](int err) {
    throw FileError("Cannot create file \"" + path + "\". " + std::strerror(err), err);
  };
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
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail(err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    fail(err);
  }
  // The rename itself reaches the disk only with its folder: after a power cut, the new file is
  // there or the old one is.
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string WriteNewFileAtomically(const std::function<std::string(int n)>& nameFor, int tries,
                                   const TextSource& source, unsigned mode) {
  const std::string first = nameFor(1);
  auto fail = [&](int err) {
    throw FileError("Cannot create file \"" + first + "\". " + std::strerror(err), err);
  };
  std::string tmp = first + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) fail(errno);
  struct Temp {
    int& fd;
    const std::string& path;
    ~Temp() {
      if (fd >= 0) ::close(fd);
      ::unlink(path.c_str());
    }
  } temp{fd, tmp};
  ::fchmod(fd, static_cast<mode_t>(mode));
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
  fd = -1;
  if (closed != 0) fail(errno);
  // A hard link is taken or refused atomically (EEXIST), where a rename would replace.
  for (int n = 1; n <= tries; ++n) {
    const std::string name = n == 1 ? first : nameFor(n);
    if (::link(tmp.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) fail(errno);
  }
  fail(EEXIST);
  return first;  // not reached
}

}  // namespace kestrel
