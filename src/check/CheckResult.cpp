/*
 * Names the finding kinds, sorts them into refusals and changes, and sums a check's table results.
 * CheckResult's totals each loop over tables. Clean combines them with the account findings and
 * the space fit. TableResult::Weight gives the HTML report its table order.
 */
#include "check/CheckResult.h"

namespace kestrel {

const char* FindingName(FindingKind kind) {
  switch (kind) {
    case FindingKind::TooLong:
      return "too long";
    case FindingKind::TooManyDigits:
      return "too many digits";
    case FindingKind::InvalidDate:
      return "invalid date";
    case FindingKind::LostCharacters:
      return "lost characters";
    case FindingKind::Rounded:
      return "rounded";
    case FindingKind::FractionsCut:
      return "fractions cut";
    case FindingKind::Clamped:
      return "clamped";
    case FindingKind::BlankKept:
      return "blank kept";
    case FindingKind::DroppedColumn:
      return "dropped column";
    case FindingKind::UnsetColumn:
      return "unset column";
    case FindingKind::TableRefused:
      return "table refused";
    case FindingKind::DuplicateKey:
      return "duplicate key";
    case FindingKind::OrphanRows:
      return "orphan rows";
    case FindingKind::NoSpace:
      return "no space";
    case FindingKind::LongName:
      return "long name";
  }
  // Reached only for a value outside the listed kinds.
  return "";
}

bool RefusesRows(FindingKind kind) {
  // DuplicateKey and OrphanRows are not in this set.
  return kind == FindingKind::TooLong || kind == FindingKind::TooManyDigits ||
         kind == FindingKind::InvalidDate || kind == FindingKind::TableRefused;
}

bool ChangesValues(FindingKind kind) {
  return kind == FindingKind::LostCharacters || kind == FindingKind::Rounded ||
         kind == FindingKind::FractionsCut || kind == FindingKind::Clamped || kind == FindingKind::BlankKept;
}

int64_t TableResult::Weight() const {
  // A failing key outweighs 250000 refused rows, and a refused row counts as four changed values.
  // For example, 3 refused rows, 1 failing key and 5 changed values give 12 + 1000000 + 5 =
  // 1000017.
  return rowsRefused * 4 + (keysFailing + foreignKeysFailing) * int64_t{1000000} + valuesChanged;
}

int64_t CheckResult::RowsScanned() const {
  int64_t n = 0;
  for (const TableResult& t : tables) n += t.rowsScanned;
  return n;
}
int64_t CheckResult::RowsRefused() const {
  int64_t n = 0;
  for (const TableResult& t : tables) n += t.rowsRefused;
  return n;
}
int64_t CheckResult::ValuesChanged() const {
  int64_t n = 0;
  for (const TableResult& t : tables) n += t.valuesChanged;
  return n;
}
int CheckResult::KeysFailing() const {
  int n = 0;
  for (const TableResult& t : tables) n += t.keysFailing;
  return n;
}
int CheckResult::ForeignKeysFailing() const {
  int n = 0;
  for (const TableResult& t : tables) n += t.foreignKeysFailing;
  return n;
}
bool CheckResult::Clean() const {
  // Any account with an error makes the result unclean before the totals are summed.
  for (const AccountFinding& a : accounts)
    if (a.Fails()) return false;
  // Space counts only when free space is known, since Fits holds without it.
  return RowsRefused() == 0 && KeysFailing() == 0 && ForeignKeysFailing() == 0 && space.Fits();
}

}  // namespace kestrel
