#include "shell/RunJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "shell/ErrorLogFile.h"

namespace kestrel {

namespace {
// Writes all of `data`; false on an error.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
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
  const size_t from = text_.size();
  text_ += line + "\r\n";
  if (failed_ || retired_) return;
  size_t start = from;
  if (fd_ < 0) {
    path_ = ErrorLogPath(exeDir_, clock_(), ".partial.log");
    // Readable by its owner only, like the error-log file: failed statements may carry passwords.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start = 0;
  }
  // write(2) hands each line to the kernel at once: a killed process loses none of them.
  if (fd_ < 0 || !WriteAll(fd_, text_.data() + start, text_.size() - start)) {
    std::fprintf(stderr, "Cannot write the journal \"%s\": %s\n", path_.c_str(), std::strerror(errno));
    failed_ = true;
    CloseLocked();
  }
}

void RunJournal::Remove() {
  std::lock_guard lock(mutex_);
  RemoveLocked();
}

void RunJournal::RemoveLocked() {
  const std::string path = path_;
  CloseLocked();
  if (!path.empty()) ::unlink(path.c_str());
  path_.clear();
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

std::string RunJournal::Seal(const std::vector<std::string>& lines) {
  std::lock_guard lock(mutex_);
  for (const std::string& line : lines) AppendLocked(line);
  sealed_ = true;
  return text_;
}

void RunJournal::CloseLocked() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace kestrel
