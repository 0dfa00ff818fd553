// The calendar both ways, at the days where a leap rule or the range decides (day numbers from
// Python's proleptic Gregorian date).
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kestrel
