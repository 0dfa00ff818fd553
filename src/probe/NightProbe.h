#pragma once
// The night foreseen, as the probe's last part: its rates measured, its length reckoned, and the
// lines put in the probe's result and on the console.

#include <functional>
#include <set>
#include <string>

#include "probe/ProbeResult.h"

namespace kestrel {

class Context;

// Measures for `seconds` each rate (NightRates.h) with the tables of `created` in the scratch
// schema, and fills result.night; says each line as it is known. A measurement that fails leaves
// "Night not foreseen: <why>" alone; the probes' verdict is not touched. Throws RunStopped at a stop.
void ProbeTheNight(Context& ctx, const std::set<std::string>& created, double seconds, ProbeResult& result,
                   const std::function<void(const std::string& line)>& say);

}  // namespace kestrel
