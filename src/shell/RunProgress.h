#pragma once
// The progress file of a run: what decides the work (the fingerprint) and every piece of work that
// succeeded, so that a later run can do only what is left. A small JSON file beside the settings
// file, readable by its owner only, replaced whole after each record (never half written).

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel {

// One thing the work depends on: "the table snapshot MigrateTables.vtd" with its content's hash,
// "the Oracle host" with its value.
struct FingerprintItem {
  std::string what;
  std::string value;
  bool operator==(const FingerprintItem&) const = default;
};
using Fingerprint = std::vector<FingerprintItem>;

// A table that Copy Rows copied, committed and verified with no refused row.
struct CopiedTable {
  int64_t rowsRead = 0;
  int64_t oracleRows = 0;
};

struct RunProgress {
  std::string stamp;  // the run's start, "dd.mm.yyyy hh:nn:ss"
  Fingerprint fingerprint;
  std::set<std::string> createdTables;
  std::map<std::string, CopiedTable> copiedTables;
  // Per step, the keys of its statements that succeeded (see ResumePolicy).
  std::map<std::string, std::set<std::string>> statements;
  // Per step that reached its end, the failures logged while it ran.
  std::map<std::string, int> finishedSteps;
  bool finished = false;  // the whole run reached its end with no failure

  std::string ToJson() const;
  // Throws ProgressFileError naming what is wrong when `text` is not a progress file of this form.
  static RunProgress FromJson(const std::string& text);
};

class ProgressFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "<settings file path without its extension>.progress".
std::string ProgressFilePath(const std::string& settingsPath);

// The first item of `now` that differs from `recorded` ("" when none): its `what`, or, when the
// lists name different things, the first thing named by one only.
std::string FirstChange(const Fingerprint& recorded, const Fingerprint& now);

}  // namespace kestrel
