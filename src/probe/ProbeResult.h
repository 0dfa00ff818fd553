#pragma once
// What the probe found: a list of probes, each with what was tried, what Oracle answered and what
// the copy expects, and the notes about the scratch accounts it met.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel {

struct Probe {
  std::string area;      // what kind of probe: "Create Tables", "Copy Rows", "Scratch account", ...
  std::string subject;   // the table, column type or account it concerns
  std::string tried;     // what was tried, in a sentence
  std::string answered;  // what Oracle answered (its error text where it refused)
  std::string expects;   // what the copy expects of it
  bool holds = true;
  // The differences, one a line, each naming what differs (for rows: table, column, key, both values).
  std::vector<std::string> details;
  int64_t rows = 0;  // rows written, for the probes that write rows
};

// The night foreseen: the total line, a line for each of the largest tables, what it rests on.
struct NightLines {
  std::string total;  // "Night foreseen: ..." or "Night not foreseen: <why>"; "" before it was reckoned
  std::vector<std::string> tables;
  std::vector<std::string> basis;
};

struct ProbeResult {
  std::string scratchUser;         // the scratch account of this probe, "" before it was named
  std::vector<std::string> notes;  // scratch accounts of other probes: dropped or left in place
  std::vector<Probe> probes;       // in the order they ran
  NightLines night;

  int Failing() const;
  bool Holds() const { return Failing() == 0; }
  // The rows written by the probes of `area`.
  int64_t RowsWritten(const std::string& area) const;
  int Count(const std::string& area) const;
};

// The probes' areas, as the report and the console name them.
inline constexpr const char* kCreateTablesArea = "Create Tables";
inline constexpr const char* kCopyRowsArea = "Copy Rows";
inline constexpr const char* kScratchArea = "Scratch account";
inline constexpr const char* kNightArea = "Night foreseen";

}  // namespace kestrel
