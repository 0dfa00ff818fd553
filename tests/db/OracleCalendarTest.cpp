// One second on by Oracle's calendar: the carries, the Julian leap years and the switch of 1582,
// and no year 0.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/OracleCalendar.h"

namespace kestrel {
namespace {

TEST(AddOneSecond, CarriesIntoTheNextDayMonthAndYearOfOraclesCalendar) {
  struct Case {
    int from[6], to[6];
  };
  for (const Case& c : {Case{{2024, 5, 6, 7, 8, 9}, {2024, 5, 6, 7, 8, 10}},
                        Case{{2024, 2, 28, 23, 59, 59}, {2024, 2, 29, 0, 0, 0}},
                        Case{{1900, 2, 28, 23, 59, 59}, {1900, 3, 1, 0, 0, 0}},
                        Case{{2000, 2, 28, 23, 59, 59}, {2000, 2, 29, 0, 0, 0}},
                        Case{{9999, 12, 31, 23, 59, 59}, {10000, 1, 1, 0, 0, 0}},
                        Case{{1969, 12, 31, 23, 59, 59}, {1970, 1, 1, 0, 0, 0}},
                        Case{{1900, 1, 1, 10, 59, 59}, {1900, 1, 1, 11, 0, 0}},
                        // Julian before the switch: 1500 leaps, and 4 October 1582 is followed by the 15th.
                        Case{{1500, 2, 28, 23, 59, 59}, {1500, 2, 29, 0, 0, 0}},
                        Case{{1582, 10, 4, 23, 59, 59}, {1582, 10, 15, 0, 0, 0}},
                        Case{{1582, 2, 28, 23, 59, 59}, {1582, 3, 1, 0, 0, 0}},
                        // 1 BC is year -1, a leap year, and year 1 follows it.
                        Case{{-1, 2, 28, 23, 59, 59}, {-1, 2, 29, 0, 0, 0}},
                        Case{{-1, 12, 31, 23, 59, 59}, {1, 1, 1, 0, 0, 0}},
                        Case{{-2, 2, 28, 23, 59, 59}, {-2, 3, 1, 0, 0, 0}}}) {
    int t[6];
    std::copy(c.from, c.from + 6, t);
    AddOneSecond(t[0], t[1], t[2], t[3], t[4], t[5]);
    EXPECT_TRUE(std::equal(t, t + 6, c.to)) << c.from[0] << "-" << c.from[1] << "-" << c.from[2];
  }
}

}  // namespace
}  // namespace kestrel
