/*
 * Turns step records and status-bar repaints into console lines, each stamped by Line with the
 * wall-clock time. Step opens or closes a step and resets the table state. Repainted either
 * follows one table through PanelObject, pb and pbDet, or, when no detail is shown, passes to
 * StepProgress for whole-step lines. Waiting reports long Oracle statements. The injected steady
 * clock spaces the progress lines at least `interval_` apart.
 */
#include "shell/ConsoleProgress.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kestrel {

namespace {
double Seconds(ConsoleProgress::TimePoint from, ConsoleProgress::TimePoint to) {
  return std::chrono::duration<double>(to - from).count();
}

// Rows per second; a table that took no measurable time counts as one millisecond.
long long Rate(long long rows, double seconds) {
  // Negative or zero time is clamped the same way, so 5000 rows in 0 s gives 5,000,000 rows/s.
  return std::llround(static_cast<double>(rows) / std::max(seconds, 0.001));
}
}  // namespace

std::string Duration(double seconds) {
  // The time is rounded to whole seconds, and hours are not padded, so 3725.4 gives "1:02:05".
  const long long s = std::llround(std::max(seconds, 0.0));
  return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

ConsoleProgress::ConsoleProgress(std::ostream& out, const StatusBar& sb, std::chrono::milliseconds interval,
                                 Clock wallClock, SteadyClock steady)
    : out_(out), sb_(sb), interval_(interval), wallClock_(std::move(wallClock)), steady_(std::move(steady)) {}

void ConsoleProgress::Line(const std::string& text) {
  const std::tm t = wallClock_();
  out_ << fmt::format("{:02}:{:02}:{:02} ", t.tm_hour, t.tm_min, t.tm_sec) << text << std::endl;
}

void ConsoleProgress::Step(const StepRecord& step) {
  // tableDone_ stays true and table_ empty until Repainted sees a non-empty PanelObject, so no
  // table is timed from a previous step.
  if (!step.finished) {
    step_ = step.label;
    stepStart_ = lastStepLine_ = steady_();
    stepShown_.clear();
    table_.clear();
    tableDone_ = true;
    Line(step.label + " started");
    return;
  }
  // The finish banner has no start of its own, so no duration either.
  const bool timed = step.label == step_;
  // Once step_ is cleared, Repainted writes nothing until the next step starts.
  step_.clear();
  Line(step.label + (timed ? " finished in " + Duration(step.seconds) : std::string(" finished")));
}

void ConsoleProgress::TableCopied(const std::string& table, long long rows, double seconds) {
  Line(fmt::format("{} {}: {} rows in {}, {} rows/s", step_, table, rows, Duration(seconds),
                   Rate(rows, seconds)));
}

void ConsoleProgress::Waiting(const std::string& statement, long long seconds) {
  // Each second of the wait: no step line meanwhile, the waiting line tells more.
  lastStepLine_ = steady_();
  if (seconds < waitShown_) waitShown_ = 0;  // another statement
  // Calls at 10, 15 and 21 seconds write lines at 10 and 21, because 21 - 10 ≥ 10.
  if (seconds < 10 || seconds - waitShown_ < 10) return;
  waitShown_ = seconds;
  Line(fmt::format("waiting on Oracle: {}, {} s", statement, seconds));
}

void ConsoleProgress::StepProgress(TimePoint now) {
  // Waiting also moves lastStepLine_, so a long wait holds these lines back.
  if (now - lastStepLine_ < interval_) return;
  const int position = sb_.pb.Position;
  const int max = sb_.pb.Max;
  const std::string shown = fmt::format("{}\n{}\n{}", sb_.PanelObject, sb_.PanelCount, position);
  // An unchanged bar leaves lastStepLine_ as it was, so the next change is shown as soon as it is
  // seen.
  if (shown == stepShown_) return;
  stepShown_ = shown;
  lastStepLine_ = now;
  if (step_ == "Copy Rows") {
    // Over several sessions: PanelCount holds the rows of every table, `pb` their share of all.
    const long long done = std::atoll(sb_.PanelCount.c_str());
    const double share = max > 0 ? static_cast<double>(position) / max : 0;
    const double elapsed = Seconds(stepStart_, now);
    // At 45% after 90 s, the estimate is 90 × 0.55 / 0.45 = 110 s, shown as "0:01:50". A zero
    // share gives "?".
    const std::string left = share > 0 ? Duration(elapsed * (1 - share) / share) : "?";
    Line(fmt::format("{}: {} rows, {:.0f}%, {} rows/s, {} left; under way: {}", step_, done, share * 100,
                     Rate(done, elapsed), left, sb_.PanelObject));
    return;
  }
  std::string text = step_ + ":";
  if (!sb_.PanelObject.empty()) text += " " + sb_.PanelObject;
  if (!sb_.PanelCount.empty()) text += (sb_.PanelObject.empty() ? " " : ", ") + sb_.PanelCount;
  if (position > 0) text += fmt::format(" ({} of {})", position, max);
  Line(text);
}

void ConsoleProgress::Repainted() {
  // Nothing is written between steps.
  if (step_.empty()) return;
  const TimePoint now = steady_();
  if (!sb_.DetailVisible) {
    StepProgress(now);
    return;
  }
  // A new table only records its start and pb's position; its first line waits for pbDet to move.
  if (sb_.PanelObject != table_) {
    table_ = sb_.PanelObject;
    tableDone_ = false;
    tableStart_ = now;
    lastLine_ = now;
    shownRows_ = 0;
    pbPosition_ = sb_.pb.Position;
    return;
  }
  if (tableDone_) return;
  const double elapsed = Seconds(tableStart_, now);
  if (sb_.pb.Position != pbPosition_) {
    tableDone_ = true;
    long long rows = std::atoll(sb_.PanelCount.c_str());
    // The account's count replaces PanelCount only when the account's last table has this table's
    // name.
    if (account_ != nullptr && !account_->Tables().empty() && account_->Tables().back().name == table_)
      rows = account_->Tables().back().rowsRead;
    TableCopied(table_, rows, elapsed);
    return;
  }
  // Only rows done since the last line, and not the full bar that comes just before the table's
  // own line.
  const long long done = sb_.pbDet.Position;
  const long long total = sb_.pbDet.Max;
  if (done <= shownRows_ || done >= total || now - lastLine_ < interval_) return;
  lastLine_ = now;
  shownRows_ = done;
  const long long rate = Rate(done, elapsed);
  // 45000 of 1000000 rows at 9000 rows/s leaves 955000 / 9000 ≈ 106 s, shown as "0:01:46". A rate
  // of 0 gives "?".
  std::string left = rate > 0 && total >= done ? Duration(static_cast<double>(total - done) / rate) : "?";
  Line(fmt::format("{} {}: {} of {} rows, {} rows/s, {} left", step_, table_, done, total, rate, left));
}

}  // namespace kestrel
