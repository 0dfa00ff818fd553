#pragma once
// The proleptic Gregorian calendar as a count of days since 1970-01-01 (day 0), both ways
// (Howard Hinnant's algorithms). Valid for any year an int holds; no check of the date.

#include <cstdint>

namespace kestrel {

int64_t DaysFromCivil(int64_t year, int month, int day);
void CivilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace kestrel
