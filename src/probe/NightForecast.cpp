#include "probe/NightForecast.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kestrel {

namespace {

// Seconds a row of `width` costs on one session, read and written.
double OneSessionSeconds(const NightRates& r, double width, bool generated) {
  return r.insertCost.Seconds(width) + (generated ? 0 : r.readCost.Seconds(width));
}

// How many times one session's rate all sessions reach together on the measured mix: at most one
// per session.
double Speedup(const NightRates& r) {
  const auto perRow = [](const MeasuredRate& m) { return m.seconds / static_cast<double>(m.rows); };
  const double s = (perRow(r.insertOne) + perRow(r.readOne)) / (perRow(r.insertAll) + perRow(r.readAll));
  return std::clamp(s, 0.05, static_cast<double>(std::max(1, r.sessions)));
}

std::string Plural(int64_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// "0.210 ms and 0.015 ms a kilobyte (fitted ...)".
std::string CostText(const RowCost& c) {
  return fmt::format("{:.3f} ms and {:.3f} ms a kilobyte (fitted to each table's own time on one session)",
                     c.perRow * 1e3, c.perByte * 1024 * 1e3);
}

// A part of a table handed to a session, its work in seconds of one session alone.
struct Item {
  size_t table;
  double work;
};

// Plays Copy Rows out: each item to the next free session, in order; with k sessions busy each
// goes at min(1, speedup / k) of one session alone. Sets each table's copySeconds; returns the end.
double PlayOut(const std::vector<Item>& items, int sessions, double speedup,
               std::vector<TableForecast>& tables) {
  struct Running {
    size_t item;
    double left;
  };
  std::vector<double> start(tables.size(), -1), end(tables.size(), 0);
  std::vector<Running> busy;
  size_t next = 0;
  double now = 0;
  while (next < items.size() || !busy.empty()) {
    for (; busy.size() < static_cast<size_t>(sessions) && next < items.size(); ++next) {
      const size_t t = items[next].table;
      if (start[t] < 0) start[t] = now;
      busy.push_back({next, items[next].work});
    }
    const double speed = std::min(1.0, speedup / static_cast<double>(busy.size()));
    const double least = std::min_element(busy.begin(), busy.end(), [](const Running& a, const Running& b) {
                           return a.left < b.left;
                         })->left;
    now += least / speed;
    for (Running& r : busy) r.left -= least;
    for (auto it = busy.begin(); it != busy.end();) {
      if (it->left <= least * 1e-9) {
        const size_t t = items[it->item].table;
        end[t] = std::max(end[t], now);
        it = busy.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (size_t t = 0; t < tables.size(); ++t) tables[t].copySeconds = start[t] < 0 ? 0 : end[t] - start[t];
  return now;
}

}  // namespace

RowCost FitRowCost(const std::vector<MeasuredRate>& measured) {
  // The normal equations of seconds = perRow * rows + perByte * bytes.
  double nn = 0, nb = 0, bb = 0, ns = 0, bs = 0;
  for (const MeasuredRate& m : measured) {
    const double n = static_cast<double>(m.rows);
    nn += n * n;
    nb += n * m.bytes;
    bb += m.bytes * m.bytes;
    ns += n * m.seconds;
    bs += m.bytes * m.seconds;
  }
  const double det = nn * bb - nb * nb;
  if (nn > 0 && bb > 0 && det > 1e-9 * nn * bb) {
    const RowCost both{(ns * bb - bs * nb) / det, (bs * nn - ns * nb) / det};
    if (both.perRow >= 0 && both.perByte >= 0) return both;
    // One part came out below 0: the other alone.
    if (both.perByte < 0) return {ns / nn, 0};
  }
  return {0, bb > 0 ? bs / bb : 0};
}

std::string NightUnforeseen(const NightRates& r) {
  if (r.insertOne.rows <= 0 || r.insertAll.rows <= 0 || r.insertOne.bytes <= 0 || r.insertAll.bytes <= 0 ||
      r.insertOne.seconds <= 0 || r.insertAll.seconds <= 0)
    return "no row was written in the time measured";
  if (r.readOne.rows <= 0 || r.readAll.rows <= 0 || r.readOne.bytes <= 0 || r.readAll.bytes <= 0 ||
      r.readOne.seconds <= 0 || r.readAll.seconds <= 0)
    return "no row was read from the source in the time measured";
  if (r.sessions < 1) return "no copy session";
  if (!(r.insertCost.Seconds(1) > 0) || !(r.readCost.Seconds(1) > 0))
    return "no table's own time was measured";
  return "";
}

NightForecast ForeseeNight(const NightRates& r, const std::vector<NightTable>& tables) {
  NightForecast night;
  // Handed out largest first, equal counts in the table snapshot's order, as the copy does.
  std::vector<size_t> order(tables.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return tables[a].rows > tables[b].rows; });
  const double perTable = kTableRoundTrips * r.roundTrip;

  std::vector<Item> items;
  for (size_t i : order) {
    const NightTable& t = tables[i];
    TableForecast f;
    f.name = t.name;
    f.rows = t.rows;
    f.width = t.width;
    f.parts = std::max(1, t.parts);
    const double work = static_cast<double>(t.rows) * OneSessionSeconds(r, t.width, t.generated);
    for (int p = 0; p < f.parts; ++p) items.push_back({night.tables.size(), work / f.parts + perTable});
    const double build = static_cast<double>(t.rows) / 1e6 * r.indexSecondsPerMillion + r.roundTrip;
    f.indexSeconds = t.indexes * build + t.foreignKeys * build;
    night.createIndexes += t.indexes * build;
    night.createRIs += t.foreignKeys * build;
    night.tables.push_back(std::move(f));
  }
  night.copyRows = PlayOut(items, std::max(1, r.sessions), Speedup(r), night.tables);
  night.createTables = r.createTablesSeconds;
  return night;
}

double RowWidth(const Row& row) {
  double bytes = 0;
  for (const Variant& v : row) {
    switch (v.kind()) {
      case Variant::Kind::Null:
        bytes += 1;
        break;
      case Variant::Kind::Text:
        bytes += static_cast<double>(v.text().size());
        break;
      case Variant::Kind::Bytes:
        bytes += static_cast<double>(v.bytes().data.size());
        break;
      default:
        bytes += 8;
    }
  }
  return bytes;
}

std::string DurationText(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  if (seconds < 59.5) return fmt::format("{} s", std::lround(seconds));
  const long minutes = std::lround(seconds / 60);
  if (minutes < 60) return fmt::format("{} min", minutes);
  return fmt::format("{} h {:02} min", minutes / 60, minutes % 60);
}

std::string NightTotalLine(const NightForecast& n, int sessions) {
  return fmt::format(
      "Night foreseen: {} (Copy Rows {} over {}, Create Indexes {}, Create RIs {}, Create Tables {})",
      DurationText(n.Whole()), DurationText(n.copyRows), Plural(sessions, "session", "sessions"),
      DurationText(n.createIndexes), DurationText(n.createRIs), DurationText(n.createTables));
}

std::vector<std::string> NightBasisLines(const NightRates& r, const std::vector<NightTable>& tables) {
  int64_t rows = 0;
  for (const NightTable& t : tables) rows += t.rows;
  const std::string sessions = Plural(r.sessions, "session", "sessions together");
  return {
      fmt::format("Each rate measured for {:g} s on this site's servers; a round trip to Oracle {:.2f} ms "
                  "(the median of 20).",
                  r.measureSeconds, r.roundTrip * 1000),
      fmt::format(
          "Array inserts through Copy Rows' own writer: {:.0f} rows/s on one session, {:.0f} rows/s on {} "
          "(the sampled tables in the night's mix, {:.0f} bytes a row); a row written costs {}.",
          r.insertOne.RowsPerSecond(), r.insertAll.RowsPerSecond(), sessions, r.insertAll.Width(),
          CostText(r.insertCost)),
      fmt::format(
          "The source read the copy's way: {:.0f} rows/s on one session, {:.0f} rows/s on {}; a row read "
          "costs {}.",
          r.readOne.RowsPerSecond(), r.readAll.RowsPerSecond(), sessions, CostText(r.readCost)),
      fmt::format(
          "An index build: {:.1f} s per million rows (built on {}); a foreign key's check taken as one.",
          r.indexSecondsPerMillion, Plural(r.indexRows, "row", "rows")),
      fmt::format("Row counts: the source's, {} in {}; each table's rows at its sample's width.",
                  Plural(rows, "row", "rows"),
                  Plural(static_cast<int64_t>(tables.size()), "table", "tables")),
      fmt::format(
          "Copy Rows over {} ([Migrate] CopySessions), a large table with a primary key in a key range "
          "per session; Create Tables as this probe ran it.",
          Plural(r.sessions, "session", "sessions")),
  };
}

std::vector<std::string> NightTableLines(const NightForecast& n, size_t largest) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < n.tables.size() && i < largest; ++i) {
    const TableForecast& t = n.tables[i];
    std::string line = fmt::format("{}: {} of {:.0f} bytes, Copy Rows {}", t.name,
                                   Plural(t.rows, "row", "rows"), t.width, DurationText(t.copySeconds));
    if (t.parts > 1) line += fmt::format(" in {} parts", t.parts);
    line += ", its indexes and foreign keys " + DurationText(t.indexSeconds);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace kestrel
