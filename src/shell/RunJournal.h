#pragma once
// The run log's journal: while a run is under way every run-log line is also appended and flushed
// to ExeDir + "MgrKestrelError_" + start stamp + ".partial.log" (the error-log file's format), so
// a run that is killed or crashes still leaves its record. The file goes once the error-log file
// is written. Safe to use from several threads: the window's thread appends, the signal thread
// may take the whole text to write the error-log file itself.

#include <mutex>
#include <string>

#include "shell/RunLog.h"

namespace kestrel {

class RunJournal {
 public:
  // exeDir with a trailing "/"; clock gives the start stamp.
  RunJournal(std::string exeDir, Clock clock);
  ~RunJournal();
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  // Appends the line (and CR LF) and flushes it to the file, which the first line after a start
  // or a Remove creates, holding every line so far. A file that cannot be written is reported
  // once on standard error; the text is still kept. Does nothing once sealed.
  void Append(const std::string& line);
  // Removes the file (the error-log file holds the record now); the next line starts a new one.
  void Remove();
  // Removes the file and writes none until Resume: the error-log file holds the record, and the
  // program is about to end. Lines appended meanwhile are still kept in the text.
  void Retire();
  // Lines go to a file again (the first one creates it, holding every line so far).
  void Resume();
  // Appends `lines` as Append does, then refuses every later line, and returns the whole text.
  std::string Seal(const std::vector<std::string>& lines);

 private:
  void AppendLocked(const std::string& line);
  void CloseLocked();
  void RemoveLocked();
  const std::string exeDir_;
  const Clock clock_;
  std::mutex mutex_;
  std::string text_;  // every line so far, each ended by CR LF
  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
  bool sealed_ = false;
  bool retired_ = false;
};

}  // namespace kestrel
