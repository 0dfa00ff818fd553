#pragma once
// The rates the night's length rests on, measured on the site's own servers by the copy's own
// code: each for a fixed time rather than a fixed number of rows.
//
//  - the round trip to Oracle, the median of 20 of the smallest query;
//  - the array insert through Copy Rows' own writer (OraQuery's array posting), on one session
//    and on [Migrate] CopySessions sessions together, each opened as a copy worker opens its own,
//    writing the sampled rows into the scratch user's tables;
//  - the read of the source through the copy's reading path (its query, its value rules), on
//    one connection and on as many as the copy opens;
//  - an index build, as Create Indexes words it, on the scratch table the inserts filled most.
//
// The tables are written in the night's own mix (the next is always the one furthest behind its
// share of the source's rows) and read largest first, each for a slice of the time in proportion
// to its share.

#include <set>
#include <string>
#include <vector>

#include "probe/NightForecast.h"

namespace kestrel {

class Context;
class IniFile;

// Each rate's time by default.
inline constexpr double kNightMeasureSeconds = 10;

// [Probe] MeasureSeconds: each rate's time, a number of seconds above 0 and at most 600
// (kNightMeasureSeconds when the key is missing). Throws SettingsFileError naming the file, the
// key and its value otherwise.
double ReadMeasureSeconds(const IniFile& ini);

struct NightMeasure {
  NightRates rates;
  std::vector<NightTable> tables;  // every table of the night, as Copy Rows plans it
};

// Plans the tables of "MigrateTables.vtd" as Copy Rows does (the source's counts, the key
// ranges), reads each one's sample as TableProbe samples it, then measures the rates for
// `seconds` each. Tables of `created` (made in the current schema, the scratch user's) are the
// ones written. Throws std::runtime_error naming what failed, RunStopped at a stop.
NightMeasure MeasureNight(Context& ctx, const std::set<std::string>& created, double seconds);

}  // namespace kestrel
