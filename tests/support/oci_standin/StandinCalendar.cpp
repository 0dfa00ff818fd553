/*
 * Converts dates on a calendar that is Julian before 1582-10-15 and Gregorian after to and from a
 * gapless day count, and shifts date-times by seconds. DayNumber and DayOfNumber choose the Julian
 * or Gregorian formula, so AddSeconds can add to a seconds count and convert back.
 */
#include "StandinCalendar.h"

namespace standin {

namespace {

// The astronomical year (1 BC is 0) of one of Oracle's years, and back.
int Astronomical(int year) {
  // Years before 1 AD shift up by one, e.g. -1 (1 BC) becomes 0 and -4712 becomes -4711.
  return year < 0 ? year + 1 : year;
}
int OracleYear(int astronomical) {
  return astronomical <= 0 ? astronomical - 1 : astronomical;
}

bool BeforeGregorian(int year, int month, int day) {
  return year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 15)));
}

// Julian day number of 1582-10-15, the first Gregorian day.
constexpr int64_t kFirstGregorianDay = 2299161;

}  // namespace

bool ValidYear(int year) {
  return year >= -4712 && year <= 9999 && year != 0;
}

bool ValidDay(int year, int month, int day) {
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (!ValidYear(year) || month < 1 || month > 12 || day < 1) return false;
  // These ten days were skipped when the calendar changed.
  if (year == 1582 && month == 10 && day >= 5 && day <= 14) return false;
  const int y = Astronomical(year);
  // The leap rule uses the astronomical year, so under the Julian rule 1500 is a leap year and -1
  // (astronomical 0) is too.
  const bool leap = BeforeGregorian(year, month, day) ? y % 4 == 0 : (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return day <= (month == 2 && leap ? 29 : lengths[month - 1]);
}

int64_t DayNumber(int year, int month, int day) {
  // Setting a to 1 for January and February starts the counted year in March, so a leap day falls
  // last in it.
  const int64_t a = (14 - month) / 12;
  const int64_t y = Astronomical(year) + 4800 - a;
  const int64_t m = month + 12 * a - 3;
  const int64_t common = day + (153 * m + 2) / 5 + 365 * y + y / 4;
  return BeforeGregorian(year, month, day) ? common - 32083 : common - y / 100 + y / 400 - 32045;
}

void DayOfNumber(int64_t number, int& year, int& month, int& day) {
  int64_t b = 0, c = number + 32082;
  // Before this day the Julian formula applies, with no century term (b stays 0).
  if (number >= kFirstGregorianDay) {
    const int64_t a = number + 32044;
    b = (4 * a + 3) / 146097;
    c = a - 146097 * b / 4;
  }
  const int64_t d = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * d / 4;
  const int64_t m = (5 * e + 2) / 153;
  day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  month = static_cast<int>(m + 3 - 12 * (m / 10));
  year = OracleYear(static_cast<int>(100 * b + d - 4800 + m / 10));
}

bool AddSeconds(CalendarTime& t, int64_t seconds) {
  const int64_t total = DayNumber(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second +
                        seconds;
  // Below zero, / and % would truncate toward zero and give a wrong day.
  if (total < 0) return false;
  CalendarTime out;
  DayOfNumber(total / 86400, out.year, out.month, out.day);
  // The result is checked before t is written, so a refused shift leaves t as it was.
  if (!ValidYear(out.year)) return false;
  const int64_t inDay = total % 86400;
  out.hour = static_cast<int>(inDay / 3600);
  out.minute = static_cast<int>(inDay / 60 % 60);
  out.second = static_cast<int>(inDay % 60);
  t = out;
  return true;
}

}  // namespace standin
