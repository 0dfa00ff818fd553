/*
 * Wraps one descriptor in handle_, which is -1 while closed, used as an append-only journal.
 * Create or CreateNameless opens it after closing any earlier one, Append writes to the end,
 * ReadAll streams the whole content back from offset 0, and Close or the destructor releases it. A
 * move hands the descriptor over and leaves the source closed.
 */
#include "base/JournalFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace kestrel {

namespace {
// Loops over partial writes and retries EINTR; on false, errno still holds the cause for the
// caller.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}
}  // namespace

JournalFile::~JournalFile() {
  Close();
}

JournalFile::JournalFile(JournalFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

JournalFile& JournalFile::operator=(JournalFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

int JournalFile::Create(const std::string& path) {
  Close();
  // O_TRUNC empties any existing file at that path; the file is readable by its owner only.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  handle_ = fd;
  return 0;
}

// Unlinked right after creation, so the journal has no name and vanishes when closed; /tmp is used
// when no temporary folder can be found.
int JournalFile::CreateNameless() {
  Close();
  std::error_code ec;
  std::string tmp = (std::filesystem::temp_directory_path(ec) / "MgrKestrelLog-XXXXXX").string();
  if (ec) tmp = "/tmp/MgrKestrelLog-XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  ::unlink(tmp.c_str());
  handle_ = fd;
  return 0;
}

bool JournalFile::IsOpen() const {
  return handle_ >= 0;
}

int JournalFile::Append(std::string_view data) {
  if (handle_ < 0) return EBADF;
  // write(2) hands the data to the kernel at once: a killed process loses none of it.
  return WriteAll(static_cast<int>(handle_), data) ? 0 : errno;
}

// pread reads by offset and leaves the file position alone, so Appends after a ReadAll still land
// at the end.
int JournalFile::ReadAll(const TextSink& sink) const {
  if (handle_ < 0) return EBADF;
  char buf[65536];
  off_t at = 0;
  while (true) {
    const ssize_t n = ::pread(static_cast<int>(handle_), buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // 0 means the whole file reached sink.
    if (n == 0) return 0;
    sink(std::string_view(buf, static_cast<size_t>(n)));
    at += n;
  }
}

void JournalFile::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

}  // namespace kestrel
