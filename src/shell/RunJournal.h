#pragma once
// The run log's journal: while a run is under way every run-log line is appended and handed to the
// kernel at once in ExeDir + "MgrKestrelError_" + start stamp + ".partial.log" (the error-log
// file's format), so a run that is killed or crashes still leaves its record. It is also where the
// run log keeps its lines (a LineStore), so the memory a run takes does not grow with its entries.
// Its name goes once the error-log file is written; its lines stay readable until the program
// ends. Safe to use from several threads: the window's thread appends, the signal thread may seal
// it and write the error-log file from it.

#include <mutex>
#include <string>
#include <vector>

#include "base/JournalFile.h"
#include "shell/RunLog.h"

namespace kestrel {

class RunJournal : public LineStore {
 public:
  // exeDir with a trailing "/"; clock gives the start stamp.
  RunJournal(std::string exeDir, Clock clock);
  ~RunJournal() override;
  RunJournal(const RunJournal&) = delete;
  RunJournal& operator=(const RunJournal&) = delete;

  // Appends the line (and CR LF) to the file, which the first line after a start or a Remove
  // creates, holding every line so far. Where the file cannot be written (reported once on
  // standard error), the lines go on into a nameless temporary file, or, failing that, memory:
  // none is lost. Does nothing once sealed.
  void Append(const std::string& line) override;
  // Every line so far, each ended by CR LF, in pieces.
  void ReadText(const TextSink& sink) override;
  // Removes the file's name (the error-log file holds the record now); its lines stay readable,
  // and the next line starts a new file holding them all.
  void Remove();
  // Removes the file's name and starts no new file until Resume: the error-log file holds the
  // record, and the program is about to end. Lines appended meanwhile are still kept.
  void Retire();
  // Lines go to a file again (the first one creates it, holding every line so far).
  void Resume();
  // Appends `lines` as Append does, then refuses every later line.
  void Seal(const std::vector<std::string>& lines);

 private:
  void AppendLocked(const std::string& line);
  // Opens a new journal file holding every line so far; 0 or an errno value.
  int StartFileLocked();
  bool StartNamelessLocked();
  // Copies every line so far into `file`; 0 or an errno value.
  int TakeLinesSoFarLocked(JournalFile& file);
  void CloseLocked();
  void RemoveLocked();
  const std::string exeDir_;
  const Clock clock_;
  std::mutex mutex_;
  JournalFile file_;     // where the lines are
  std::string path_;     // its name; "" when it has none (removed, or a nameless temporary file)
  bool named_ = false;   // file_ is the journal file under path_
  bool failed_ = false;  // the journal file could not be written: no further try
  std::string memory_;   // the lines when no file at all could be written
  bool sealed_ = false;
  bool retired_ = false;
};

}  // namespace kestrel
