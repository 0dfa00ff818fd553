#pragma once
// What a run asks before each piece of work ("is this done?") and tells after it ("this is
// done"), kept in the progress file (RunProgress). Until Start or Resume, no file is kept: every
// question answers "not done" and every record is dropped, so steps run as they always did.

#include <optional>
#include <string>
#include <vector>

#include "shell/RunProgress.h"

namespace kestrel {

// A resume that cannot go on; the message names the reason. Nothing was touched.
class ResumeRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ResumePolicy {
 public:
  // A new progress file at `path` for the run started at `stamp`, replacing any file there.
  // Throws std::runtime_error when the file cannot be written; then none is kept.
  void Start(const std::string& path, const std::string& stamp, Fingerprint fingerprint);
  // Takes up the progress file at `path`. Throws ResumeRefused when there is none, when it is not
  // a progress file, or when `fingerprint` differs from the one recorded (naming what changed).
  void Resume(const std::string& path, const Fingerprint& fingerprint);
  // Drops the file (a new run in the same program run starts again).
  void Stop();

  bool Keeping() const { return keeping_; }
  // This Process takes up what the file records: only the first Process of a page in a program
  // started to resume. Any other Process does its page's whole work.
  bool Resumed() const { return resumed_; }
  // Whether the Process now starting resumes (see Resumed); never true unless Resume took the
  // file up.
  void ResumeThisProcess(bool on) { resumed_ = on && takenUp_; }
  // A Process that does its page's whole work: the records of `steps` (their ends and their
  // statements), the tables' records when `tables`, and the run's finished mark are dropped.
  void Forget(const std::vector<std::string>& steps, bool tables);
  // The file records a statement, table or step of a run that has not finished: a resume has
  // something to take up.
  bool Resumable() const;
  // The stamp of the run the file belongs to ("" when none is kept).
  const std::string& Stamp() const { return progress_.stamp; }
  const std::string& Path() const { return path_; }
  const RunProgress& Progress() const { return progress_; }

  // --- Statements run through the script executor ---
  // From here to EndStatements, statements are the step `step`'s: each is known by its position
  // in the step and the hash of its text, or (byText) by the hash alone, for a step whose
  // statements depend on what exists already. Passwords are masked before hashing.
  void BeginStatements(const std::string& step, bool byText = false);
  void EndStatements() { step_.clear(); }
  // Before each statement: true when it succeeded before and is to be left out. Changes of data
  // (INSERT, UPDATE, DELETE, MERGE, and anonymous blocks that run one) are never left out: a stop
  // undoes them until their commit, so they are neither recorded nor skipped.
  bool SkipStatement(const std::string& sql);
  // After a statement that succeeded.
  void StatementSucceeded(const std::string& sql);
  // A resumed run is inside a step's statements: one not recorded may still be done in Oracle.
  bool AskingOracle() const { return keeping_ && resumed_ && !step_.empty(); }
  // Statements of `step` recorded as succeeded.
  size_t StatementsDone(const std::string& step) const;

  // --- Steps ---
  // The step reached its end before with no failure: its work is all recorded.
  bool StepDone(const std::string& step) const;
  void StepFinished(const std::string& step, int failures);
  // The step runs again: its end and its statements are no longer recorded (what Oracle still
  // holds is found there again).
  void Redo(const std::string& step);

  // --- Tables ---
  bool TableCreated(const std::string& table) const {
    return keeping_ && progress_.createdTables.contains(table);
  }
  void RecordCreated(const std::string& table);
  // The recorded counts of a table copied whole before, or nothing.
  std::optional<CopiedTable> TableCopied(const std::string& table) const;
  void RecordCopied(const std::string& table, const CopiedTable& counts);
  // A table that must be copied again (its Oracle count changed) is no longer done.
  void ForgetCopied(const std::string& table);

  // --- The whole run ---
  bool Finished() const { return keeping_ && progress_.finished; }
  void RecordFinished();

 private:
  std::string Key(const std::string& sql) const;
  void Save();

  bool keeping_ = false;
  bool resumed_ = false;
  bool takenUp_ = false;  // Resume took the file up
  std::string path_;
  RunProgress progress_;
  std::string step_;
  bool byText_ = false;
  int position_ = 0;
};

}  // namespace kestrel
