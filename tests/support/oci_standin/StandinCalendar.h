#pragma once
// Oracle's calendar, the stand-in's own: Julian before 15 October 1582 and Gregorian from then on,
// so 1500-02-29 exists and 5 to 14 October 1582 do not; years from -4712 (4712 BC) to 9999, with
// no year 0 (Oracle Database SQL Language Reference, "Data Types", DATE Data Type: "January 1,
// 4712 BC, to December 31, 9999 AD"; ORA-01841: "(full) year must be between -4713 and +9999, and
// not be 0").

#include <cstdint>

namespace standin {

struct CalendarTime {
  int year = 1, month = 1, day = 1;  // Oracle's years: -1 is 1 BC
  int hour = 0, minute = 0, second = 0;
};

// Whether the year is one Oracle takes: -4712 to 9999, not 0.
bool ValidYear(int year);

// Whether the day exists in its month on Oracle's calendar (month 1 to 12, a valid year).
bool ValidDay(int year, int month, int day);

// A count of days (the astronomers' Julian day number, not Oracle's format element J), running over
// the change of calendars without a gap: 1582-10-04 and 1582-10-15 are neighbours.
int64_t DayNumber(int year, int month, int day);
void DayOfNumber(int64_t number, int& year, int& month, int& day);

// Moves the time by `seconds` (either sign) over days, months, years and the change of calendars;
// false, the time unchanged, when it would leave Oracle's years.
bool AddSeconds(CalendarTime& t, int64_t seconds);

}  // namespace standin
