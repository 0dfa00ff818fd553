#pragma once
// Oracle's calendar as its DATE and TIMESTAMP fields name days: Julian up to 4 October 1582,
// Gregorian from the 15th (the days between do not exist), and no year 0 (1 BC is year -1).

namespace kestrel {

// True for 5 to 14 October 1582, which Oracle's calendar skips.
bool InOracleCalendarGap(int year, int month, int day);

// Moves a date and time of day one second on, into the next day, month or year where it must, by
// Oracle's calendar. Past 9999 it goes on counting (year 10000), which Oracle refuses.
void AddOneSecond(int& year, int& month, int& day, int& hour, int& minute, int& second);

}  // namespace kestrel
