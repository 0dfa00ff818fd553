#pragma once
// What the pre-flight check found: per table the rows scanned and refused, and every finding
// with its count, Oracle's error and up to ten example rows; the will-it-fit facts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

enum class FindingKind {
  TooLong,
  TooManyDigits,
  InvalidDate,
  LostCharacters,
  Rounded,
  FractionsCut,
  Clamped,
  BlankKept,
  DroppedColumn,
  UnsetColumn,
  TableRefused,
  DuplicateKey,
  OrphanRows,
  NoSpace,
  LongName,  // a name a server before 12.2 refuses, while its COMPATIBLE is not known: a warning
};

// The word of the CSV file's Finding column ("too long", "orphan rows", ...).
const char* FindingName(FindingKind kind);
// Refusals of rows (too long, too many digits, invalid date, table refused).
bool RefusesRows(FindingKind kind);
// Values Copy Rows or Oracle would change (lost characters, rounded, fractions cut, clamped,
// blank kept).
bool ChangesValues(FindingKind kind);

inline constexpr size_t kExamplesPerFinding = 10;
inline constexpr size_t kExampleValueChars = 100;

struct Finding {
  FindingKind kind;
  std::string column;                 // the column, or the key's columns; "" for the whole table
  std::string error;                  // Oracle's error text, "" for a change
  int64_t rows = 0;                   // rows (or values, for changes) concerned
  std::vector<std::string> examples;  // row labels: primary-key values, or "row <n>"
  void Add(const std::string& label) {
    ++rows;
    if (examples.size() < kExamplesPerFinding) examples.push_back(label);
  }
};

struct TableResult {
  std::string name;
  int64_t rowsScanned = 0;
  int64_t rowsRefused = 0;
  int64_t valuesChanged = 0;
  int64_t rowBytes = 0;  // estimated size in Oracle: row data
  int64_t lobBytes = 0;  // and LOB data apart
  int keysFailing = 0;
  int foreignKeysFailing = 0;
  double seconds = 0;
  std::vector<Finding> findings;
  // How bad the table is, for ordering: refused rows and failing keys first.
  int64_t Weight() const;
};

struct SpaceFacts {
  bool oracleReached = false;
  std::string note;  // the one line said when Oracle did not answer, or its facts could not be read
  std::string charset = "AL32UTF8";
  // The database's COMPATIBLE setting; nothing when it could not be read, and `namesNote` says why
  // and how names are judged then.
  std::optional<std::string> compatible;
  std::string namesNote;
  std::string ncharset;
  std::string tablespace;
  std::optional<int64_t> freeBytes;
  int64_t neededBytes = 0;
  bool Fits() const { return !freeBytes || neededBytes <= *freeBytes; }
};

// What the Create page would meet for one account: a name Oracle would not take, an account that
// is there already, a default tablespace that is not, or a privilege the Oracle account lacks.
struct AccountFinding {
  std::string account;  // as the Create page has it; for a privilege, the Oracle account
  std::string detail;   // the tablespace or the privilege concerned, "" for none
  std::string finding;  // "refused name", "account exists", "no tablespace", "privilege missing"
  std::string error;    // the refusal Create would log; "" when nothing fails
  std::string action;   // what Create would do
  bool Fails() const { return !error.empty(); }
};

struct CheckResult {
  std::vector<TableResult> tables;  // in the order scanned
  SpaceFacts space;
  std::vector<AccountFinding> accounts;
  std::string accountsNote;  // why what the Create page meets could not all be foreseen
  // Temporary files the keys were spilled to, for want of memory.
  size_t spilledRuns = 0;
  int64_t RowsScanned() const;
  int64_t RowsRefused() const;
  int64_t ValuesChanged() const;
  int KeysFailing() const;
  int ForeignKeysFailing() const;
  // Nothing would be refused or fail, and the data fits where that is known.
  bool Clean() const;
};

}  // namespace kestrel
