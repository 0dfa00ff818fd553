// The calendar both ways, at the days where a leap rule or the range decides (day numbers from
// Python's proleptic Gregorian date).
#include <gtest/gtest.h>

#include <algorithm>

#include "db/CivilDays.h"

namespace kestrel {
namespace {

struct Day {
  int year, month, day;
  int64_t days;
};

class CivilDay : public testing::TestWithParam<Day> {};

TEST_P(CivilDay, HasItsNumberAndBack) {
  const Day& c = GetParam();
  EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days);
  int y = 0, m = 0, d = 0;
  CivilFromDays(c.days, y, m, d);
  EXPECT_EQ(y, c.year);
  EXPECT_EQ(m, c.month);
  EXPECT_EQ(d, c.day);
}

INSTANTIATE_TEST_SUITE_P(Edges, CivilDay,
                         testing::Values(Day{1970, 1, 1, 0}, Day{1969, 12, 31, -1},
                                         Day{1600, 2, 29, -135081},  // every 400th year leaps
                                         Day{1900, 2, 28, -25509},   // 1900 does not
                                         Day{1900, 3, 1, -25508}, Day{2000, 2, 29, 11016},
                                         Day{1, 1, 1, -719162}, Day{9999, 12, 31, 2932896}));

TEST(AddOneSecond, CarriesIntoTheNextDayMonthAndYear) {
  struct Case {
    int from[6], to[6];
  };
  for (const Case& c : {Case{{2024, 5, 6, 7, 8, 9}, {2024, 5, 6, 7, 8, 10}},
                        Case{{2024, 2, 28, 23, 59, 59}, {2024, 2, 29, 0, 0, 0}},
                        Case{{1900, 2, 28, 23, 59, 59}, {1900, 3, 1, 0, 0, 0}},
                        Case{{9999, 12, 31, 23, 59, 59}, {10000, 1, 1, 0, 0, 0}},
                        Case{{1969, 12, 31, 23, 59, 59}, {1970, 1, 1, 0, 0, 0}},
                        // Days before 1970 are negative: the time of day must not turn negative.
                        Case{{1969, 12, 31, 12, 0, 0}, {1969, 12, 31, 12, 0, 1}},
                        Case{{1900, 1, 1, 10, 59, 59}, {1900, 1, 1, 11, 0, 0}}}) {
    int t[6];
    std::copy(c.from, c.from + 6, t);
    AddOneSecond(t[0], t[1], t[2], t[3], t[4], t[5]);
    EXPECT_TRUE(std::equal(t, t + 6, c.to)) << c.from[0] << "-" << c.from[1] << "-" << c.from[2];
  }
}

}  // namespace
}  // namespace kestrel
