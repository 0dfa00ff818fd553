/*
 * Keeps a run's progress record in memory and writes it whole to the progress file after each
 * change. Start writes a fresh record, Resume loads one and checks it against the current
 * fingerprint, and Stop returns to the not-keeping state, in which each query answers not done and
 * each record call returns early. A statement's key is a hash of its masked, trimmed text,
 * prefixed by its position in the step unless text-only keys were asked for.
 */
#include "shell/ResumePolicy.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "base/ContentHash.h"
#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "db/SqlText.h"

namespace kestrel {

namespace {
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether `lower` holds `word` as a whole word, at its start only when `atStart`.
bool HasWord(const std::string& lower, const std::string& word, bool atStart) {
  // Each occurrence is checked for word boundaries on both sides; with atStart, only the first
  // occurrence is tried.
  for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !IsWordChar(lower[at - 1])) && (end == lower.size() || !IsWordChar(lower[end])))
      return true;
    if (atStart) return false;
  }
  return false;
}

// A statement whose work a stop undoes until the next commit: INSERT, UPDATE, DELETE or MERGE, or
// an anonymous block that runs one (the blocks that fill key columns before a primary key).
bool ChangesData(const std::string& sql) {
  const std::string lower = LowerAscii(Trim(sql));
  static const char* const kVerbs[] = {"insert", "update", "delete", "merge"};
  for (const char* verb : kVerbs)
    if (lower.starts_with(verb) && HasWord(lower.substr(0, std::strlen(verb) + 1), verb, true)) return true;
  // Only a text whose first word is begin or declare is searched further; 8 characters hold
  // "declare" plus the character after it.
  if (!HasWord(lower.substr(0, 8), "begin", true) && !HasWord(lower.substr(0, 8), "declare", true))
    return false;
  // Inside such a block, a verb anywhere as a whole word is enough: "begin update t set a = 1;
  // end;" counts.
  for (const char* verb : kVerbs)
    if (HasWord(lower, verb, false)) return true;
  return false;
}
}  // namespace

void ResumePolicy::Start(const std::string& path, const std::string& stamp, Fingerprint fingerprint) {
  RunProgress fresh;
  fresh.stamp = stamp;
  fresh.fingerprint = std::move(fingerprint);
  progress_ = std::move(fresh);
  path_ = path;
  // Kept only once written: a run whose file could not be written leaves nothing to resume.
  keeping_ = false;
  resumed_ = false;
  takenUp_ = false;
  // Save runs while keeping_ is false, so if it throws, the policy stays not keeping and every
  // later record returns early.
  Save();
  keeping_ = true;
}

void ResumePolicy::Resume(const std::string& path, const Fingerprint& fingerprint) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec))
    throw ResumeRefused("Cannot resume: there is no progress file \"" + path + "\"");
  RunProgress recorded;
  try {
    // ProgressFileError means the file is not one of this program's; any other exception, such as
    // a failed read, is reported by its message alone.
    recorded = RunProgress::FromJson(ReadWholeFile(path));
  } catch (const ProgressFileError& e) {
    throw ResumeRefused("Cannot resume: \"" + path + "\" is not a progress file of this program (" +
                        e.what() + ")");
  } catch (const std::exception& e) {
    throw ResumeRefused(std::string("Cannot resume: ") + e.what());
  }
  // Nothing is assigned before this check passes, so a refused resume leaves the policy's state as
  // it was.
  if (const std::string changed = FirstChange(recorded.fingerprint, fingerprint); !changed.empty())
    throw ResumeRefused("Cannot resume: " + changed + " changed since the run of " + recorded.stamp);
  progress_ = std::move(recorded);
  path_ = path;
  keeping_ = true;
  resumed_ = true;
  takenUp_ = true;
}

void ResumePolicy::Stop() {
  *this = ResumePolicy{};
}

void ResumePolicy::Forget(const std::vector<std::string>& steps, bool tables) {
  if (!keeping_) return;
  // A finished mark counts as a change, since clearing it must reach the file.
  bool changed = progress_.finished;
  progress_.finished = false;
  for (const std::string& step : steps)
    changed = progress_.finishedSteps.erase(step) + progress_.statements.erase(step) > 0 || changed;
  if (tables && !(progress_.createdTables.empty() && progress_.copiedTables.empty())) {
    progress_.createdTables.clear();
    progress_.copiedTables.clear();
    changed = true;
  }
  if (changed) Save();
}

bool ResumePolicy::Resumable() const {
  if (!keeping_ || progress_.finished) return false;
  const bool statements = std::any_of(progress_.statements.begin(), progress_.statements.end(),
                                      [](const auto& step) { return !step.second.empty(); });
  return statements || !progress_.createdTables.empty() || !progress_.copiedTables.empty() ||
         !progress_.finishedSteps.empty();
}

void ResumePolicy::BeginStatements(const std::string& step, bool byText) {
  step_ = step;
  byText_ = byText;
  position_ = 0;
}

std::string ResumePolicy::Key(const std::string& sql) const {
  const std::string hash = ContentHash(MaskPasswords(Trim(sql)));
  // With positions, the same text at positions 3 and 7 gets the keys "3:<hash>" and "7:<hash>"; by
  // text, both share one key.
  return byText_ ? hash : std::to_string(position_) + ":" + hash;
}

bool ResumePolicy::SkipStatement(const std::string& sql) {
  if (!keeping_ || step_.empty()) return false;
  // The position advances for every statement seen, including changes of data and statements of a
  // run that is not resuming, so positions line up between the recording run and the resuming run.
  ++position_;
  if (!resumed_ || ChangesData(sql)) return false;
  auto found = progress_.statements.find(step_);
  return found != progress_.statements.end() && found->second.contains(Key(sql));
}

void ResumePolicy::StatementSucceeded(const std::string& sql) {
  if (!keeping_ || step_.empty() || ChangesData(sql)) return;
  // Saves only when the key is new, so a repeated statement does not rewrite the file.
  if (progress_.statements[step_].insert(Key(sql)).second) Save();
}

size_t ResumePolicy::StatementsDone(const std::string& step) const {
  auto found = progress_.statements.find(step);
  return keeping_ && found != progress_.statements.end() ? found->second.size() : 0;
}

bool ResumePolicy::StepDone(const std::string& step) const {
  if (!keeping_) return false;
  auto found = progress_.finishedSteps.find(step);
  return found != progress_.finishedSteps.end() && found->second == 0;
}

void ResumePolicy::StepFinished(const std::string& step, int failures) {
  if (!keeping_) return;
  progress_.finishedSteps[step] = failures;
  Save();
}

void ResumePolicy::Redo(const std::string& step) {
  if (!keeping_) return;
  const bool changed = progress_.finishedSteps.erase(step) + progress_.statements.erase(step) > 0;
  if (changed) Save();
}

void ResumePolicy::RecordCreated(const std::string& table) {
  if (!keeping_) return;
  if (progress_.createdTables.insert(table).second) Save();
}

std::optional<CopiedTable> ResumePolicy::TableCopied(const std::string& table) const {
  // Only a resuming Process leaves a table as an earlier one copied it.
  if (!keeping_ || !resumed_) return std::nullopt;
  auto found = progress_.copiedTables.find(table);
  if (found == progress_.copiedTables.end()) return std::nullopt;
  return found->second;
}

void ResumePolicy::RecordCopied(const std::string& table, const CopiedTable& counts) {
  if (!keeping_) return;
  progress_.copiedTables[table] = counts;
  Save();
}

void ResumePolicy::ForgetCopied(const std::string& table) {
  if (keeping_ && progress_.copiedTables.erase(table) > 0) Save();
}

void ResumePolicy::RecordFinished() {
  if (!keeping_) return;
  progress_.finished = true;
  Save();
}

void ResumePolicy::Save() {
  // The file names the servers and the run's work: its owner's business only.
  WriteFileAtomically(path_, progress_.ToJson(), 0600);
}

}  // namespace kestrel
