#include "shell/RunJournal.h"

#include <cstdio>
#include <cstring>

#include "base/FileIO.h"
#include "shell/ErrorLogFile.h"

namespace kestrel {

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
  if (!named_ && !failed_ && !retired_) {
    if (int error = StartFileLocked()) {
      std::fprintf(stderr, "Cannot write the journal \"%s\": %s\n", path_.c_str(), std::strerror(error));
      failed_ = true;
      path_.clear();
      if (!file_.IsOpen()) StartNamelessLocked();
    }
  }
  const std::string text = line + "\r\n";
  // Each line reaches the operating system at once: a killed process loses none of them.
  int error = file_.IsOpen() ? file_.Append(text) : 0;
  if (file_.IsOpen() && error == 0) return;
  if (file_.IsOpen() && named_) {
    std::fprintf(stderr, "Cannot write the journal \"%s\": %s\n", path_.c_str(), std::strerror(error));
    failed_ = true;
    // What the file holds so far stays readable through the nameless copy made next.
    if (StartNamelessLocked() && file_.Append(text) == 0) return;
  }
  memory_ += text;
}

int RunJournal::StartFileLocked() {
  path_ = ErrorLogPath(exeDir_, clock_(), ".partial.log");
  // Readable by its owner only, like the error-log file: failed statements may carry passwords.
  JournalFile file;
  if (int error = file.Create(path_)) return error;
  if (int error = TakeLinesSoFarLocked(file)) {
    file.Close();
    RemoveFile(path_);
    return error;
  }
  file_ = std::move(file);
  named_ = true;
  return 0;
}

bool RunJournal::StartNamelessLocked() {
  JournalFile file;
  if (file.CreateNameless() != 0 || TakeLinesSoFarLocked(file) != 0) return false;
  file_ = std::move(file);
  named_ = false;
  return true;
}

int RunJournal::TakeLinesSoFarLocked(JournalFile& file) {
  // A journal started again after a Remove holds every line so far.
  int error = 0;
  if (file_.IsOpen()) {
    const int readError = file_.ReadAll([&](std::string_view piece) {
      if (error == 0) error = file.Append(piece);
    });
    if (error == 0) error = readError;
  }
  if (error == 0) error = file.Append(memory_);
  if (error == 0) memory_.clear();
  return error;
}

void RunJournal::ReadText(const TextSink& sink) {
  std::lock_guard lock(mutex_);
  if (file_.IsOpen()) {
    if (int error = file_.ReadAll(sink))
      std::fprintf(stderr, "Cannot read the journal back: %s\n", std::strerror(error));
  }
  sink(memory_);
}

void RunJournal::Remove() {
  std::lock_guard lock(mutex_);
  RemoveLocked();
}

void RunJournal::RemoveLocked() {
  // Also a journal file that stopped taking lines half-way: the error-log file holds them all.
  if (!path_.empty()) RemoveFile(path_);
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
  file_.Close();
}

}  // namespace kestrel
