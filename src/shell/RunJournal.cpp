#include "shell/RunJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "shell/ErrorLogFile.h"

namespace kestrel {

namespace {
// Writes all of `data`; false on an error.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Gives what `fd` holds from its start, in pieces; false on a read error.
bool ReadAll(int fd, const TextSink& sink) {
  char buf[65536];
  off_t at = 0;
  while (true) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    sink(std::string_view(buf, static_cast<size_t>(n)));
    at += n;
  }
}
}  // namespace

RunJournal::RunJournal(std::string exeDir, Clock clock)
    : exeDir_(std::move(exeDir)), clock_(std::move(clock)) {}

RunJournal::~RunJournal() {
  std::lock_guard lock(mutex_);
  CloseLocked();
}

void RunJournal::Append(const std::string& line) {
  std::lock_guard lock(mutex_);
  AppendLocked(line);
}

void RunJournal::AppendLocked(const std::string& line) {
  if (sealed_) return;
  // A retired journal names no file any more: its lines go on in the nameless copy.
  if (!named_ && !failed_ && !retired_ && !StartFileLocked()) {
    std::fprintf(stderr, "Cannot write the journal \"%s\": %s\n", path_.c_str(), std::strerror(errno));
    failed_ = true;
    path_.clear();
    if (fd_ < 0) StartNamelessLocked();
  }
  const std::string text = line + "\r\n";
  // write(2) hands each line to the kernel at once: a killed process loses none of them.
  if (fd_ >= 0 && WriteAll(fd_, text)) return;
  if (fd_ >= 0 && named_) {
    std::fprintf(stderr, "Cannot write the journal \"%s\": %s\n", path_.c_str(), std::strerror(errno));
    failed_ = true;
    // What the file holds so far stays readable through the nameless copy made next.
    if (StartNamelessLocked() && WriteAll(fd_, text)) return;
  }
  memory_ += text;
}

bool RunJournal::StartFileLocked() {
  path_ = ErrorLogPath(exeDir_, clock_(), ".partial.log");
  // Readable by its owner only, like the error-log file: failed statements may carry passwords.
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A journal started again after a Remove holds every line so far.
  bool ok = true;
  if (fd_ >= 0) ok = ReadAll(fd_, [&](std::string_view piece) { ok = ok && WriteAll(fd, piece); });
  if (ok) ok = WriteAll(fd, memory_);
  if (!ok) {
    const int err = errno;
    ::close(fd);
    ::unlink(path_.c_str());
    errno = err;
    return false;
  }
  CloseLocked();
  memory_.clear();
  fd_ = fd;
  named_ = true;
  return true;
}

bool RunJournal::StartNamelessLocked() {
  std::error_code ec;
  std::string tmp = (std::filesystem::temp_directory_path(ec) / "MgrKestrelLog-XXXXXX").string();
  if (ec) tmp = "/tmp/MgrKestrelLog-XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  ::unlink(tmp.c_str());
  bool ok = true;
  if (fd_ >= 0) ok = ReadAll(fd_, [&](std::string_view piece) { ok = ok && WriteAll(fd, piece); });
  if (ok) ok = WriteAll(fd, memory_);
  if (!ok) {
    ::close(fd);
    return false;
  }
  CloseLocked();
  memory_.clear();
  fd_ = fd;
  named_ = false;
  return true;
}

void RunJournal::ReadText(const TextSink& sink) {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0 && !ReadAll(fd_, sink))
    std::fprintf(stderr, "Cannot read the journal back: %s\n", std::strerror(errno));
  sink(memory_);
}

void RunJournal::Remove() {
  std::lock_guard lock(mutex_);
  RemoveLocked();
}

void RunJournal::RemoveLocked() {
  // Also a journal file that stopped taking lines half-way: the error-log file holds them all.
  if (!path_.empty()) ::unlink(path_.c_str());
  named_ = false;
  path_.clear();
  failed_ = false;
}

void RunJournal::Retire() {
  std::lock_guard lock(mutex_);
  RemoveLocked();
  retired_ = true;
}

void RunJournal::Resume() {
  std::lock_guard lock(mutex_);
  retired_ = false;
}

void RunJournal::Seal(const std::vector<std::string>& lines) {
  std::lock_guard lock(mutex_);
  for (const std::string& line : lines) AppendLocked(line);
  sealed_ = true;
}

void RunJournal::CloseLocked() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace kestrel
