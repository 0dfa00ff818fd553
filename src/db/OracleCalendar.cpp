#include "db/OracleCalendar.h"

namespace kestrel {

namespace {

// The Julian leap rule up to the switch, where 1 BC (year -1), 5 BC... leap; the Gregorian after.
bool LeapYear(int year) {
  if (year < 0) return (year + 1) % 4 == 0;
  if (year <= 1582) return year % 4 == 0;
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

void NextDay(int& year, int& month, int& day) {
  if (year == 1582 && month == 10 && day == 4) {
    day = 15;
    return;
  }
  if (++day <= DaysInMonth(year, month)) return;
  day = 1;
  if (++month <= 12) return;
  month = 1;
  if (++year == 0) year = 1;
}

}  // namespace

bool InOracleCalendarGap(int year, int month, int day) {
  return year == 1582 && month == 10 && day >= 5 && day <= 14;
}

void AddOneSecond(int& year, int& month, int& day, int& hour, int& minute, int& second) {
  if (++second < 60) return;
  second = 0;
  if (++minute < 60) return;
  minute = 0;
  if (++hour < 24) return;
  hour = 0;
  NextDay(year, month, day);
}

}  // namespace kestrel
