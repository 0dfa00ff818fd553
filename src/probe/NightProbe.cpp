#include "probe/NightProbe.h"

#include <fmt/format.h>

#include "probe/NightForecast.h"
#include "probe/NightRates.h"
#include "shell/Context.h"

namespace kestrel {

namespace {
constexpr const char* kLabel = "Measure the night";
// The tables given a line of their own.
constexpr size_t kLargestTables = 10;
}  // namespace

void ProbeTheNight(Context& ctx, const std::set<std::string>& created, double seconds, ProbeResult& result,
                   const std::function<void(const std::string& line)>& say) {
  ctx.FLog.StepStart(kLabel);
  NightLines& night = result.night;
  try {
    const NightMeasure m = MeasureNight(ctx, created, seconds);
    const std::string why = NightUnforeseen(m.rates);
    if (!why.empty()) throw std::runtime_error(why);
    const NightForecast forecast = ForeseeNight(m.rates, m.tables);
    night.total = NightTotalLine(forecast, m.rates.sessions);
    night.tables = NightTableLines(forecast, kLargestTables);
    night.basis = NightBasisLines(m.rates, m.tables);
    // The run log keeps the seconds the lines round off.
    ctx.FLog.LogLine(
        fmt::format("Night foreseen in seconds: Copy Rows {:.1f}, Create Indexes {:.1f}, Create RIs "
                    "{:.1f}, Create Tables {:.1f}",
                    forecast.copyRows, forecast.createIndexes, forecast.createRIs, forecast.createTables));
  } catch (const std::exception& e) {
    night = NightLines{};
    night.total = std::string("Night not foreseen: ") + e.what();
  }
  ctx.FLog.StepFinish(kLabel);
  say(night.total);
  for (const std::string& line : night.tables) say("  " + line);
  if (!night.basis.empty()) say("Rests on:");
  for (const std::string& line : night.basis) say("  " + line);
}

}  // namespace kestrel
