#include "probe/NightForecast.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>


namespace kestrel {

namespace {

// Seconds a byte costs on one session, and on all sessions together, read and written.
double OneSessionSecondsPerByte(const NightRates& r, bool generated) {
  return 1 / r.insertOne.BytesPerSecond() + (generated ? 0 : 1 / r.readOne.BytesPerSecond());
}
double AllSessionsSecondsPerByte(const NightRates& r) {
  return 1 / r.insertAll.BytesPerSecond() + 1 / r.readAll.BytesPerSecond();
}

// How many times one session's rate all sessions reach together: at most one per session.
double Speedup(const NightRates& r) {
  const double s = OneSessionSecondsPerByte(r, false) / AllSessionsSecondsPerByte(r);
  return std::clamp(s, 0.05, static_cast<double>(std::max(1, r.sessions)));
}

std::string Plural(int64_t n, const char* one, const char* many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// A part of a table handed to a session, its work in seconds of one session alone.
struct Item {
  size_t table;
  double work;
};

// Plays Copy Rows out: each item to the next free session, in order; with k sessions busy each
// goes at min(1, speedup / k) of one session alone. Sets each table's copySeconds; returns the end.
double PlayOut(const std::vector<Item>& items, int sessions, double speedup, std::vector<TableForecast>& tables) {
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
    const double least =
        std::min_element(busy.begin(), busy.end(), [](const Running& a, const Running& b) {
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

std::string NightUnforeseen(const NightRates& r) {
  if (r.insertOne.rows <= 0 || r.insertAll.rows <= 0 || r.insertOne.bytes <= 0 || r.insertAll.bytes <= 0 ||
      r.insertOne.seconds <= 0 || r.insertAll.seconds <= 0)
    return "no row was written in the time measured";
  if (r.readOne.rows <= 0 || r.readAll.rows <= 0 || r.readOne.bytes <= 0 || r.readAll.bytes <= 0 ||
      r.readOne.seconds <= 0 || r.readAll.seconds <= 0)
    return "no row was read from the source in the time measured";
  if (r.sessions < 1) return "no copy session";
  return "";
}

NightForecast ForeseeNight(const NightRates& r, const std::vector<NightTable>& tables) {
  NightForecast night;
  // Handed out largest first, equal counts in the table snapshot's order, as the copy does.
  std::vector<size_t> order(tables.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return tables[a].rows > tables[b].rows; });
  const double perTable = kTableRoundTrips * r.roundTrip;

  std::vector<Item> items;
  for (size_t i : order) {
    const NightTable& t = tables[i];
    TableForecast f;
    f.name = t.name;
    f.rows = t.rows;
    f.width = t.width;
    f.parts = std::max(1, t.parts);
    const double work = static_cast<double>(t.rows) * t.width * OneSessionSecondsPerByte(r, t.generated);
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
  return fmt::format("Night foreseen: {} (Copy Rows {} over {}, Create Indexes {}, Create RIs {}, Create Tables {})",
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
      fmt::format("Array inserts through Copy Rows' own writer: {:.0f} rows/s on one session, {:.0f} rows/s on {} "
                  "(the sampled tables in the night's mix, {:.0f} bytes a row).",
                  r.insertOne.RowsPerSecond(), r.insertAll.RowsPerSecond(), sessions, r.insertAll.Width()),
      fmt::format("The source read the copy's way: {:.0f} rows/s on one session, {:.0f} rows/s on {}.",
                  r.readOne.RowsPerSecond(), r.readAll.RowsPerSecond(), sessions),
      fmt::format("An index build: {:.1f} s per million rows (built on {}); a foreign key's check taken as one.",
                  r.indexSecondsPerMillion, Plural(r.indexRows, "row", "rows")),
      fmt::format("Row counts: the source's, {} in {}; a table's rows cost what the measured rows cost per byte "
                  "of their width.",
                  Plural(rows, "row", "rows"), Plural(static_cast<int64_t>(tables.size()), "table", "tables")),
      fmt::format("Copy Rows over {} ([Migrate] CopySessions), a large table with a primary key in a key range "
                  "per session; Create Tables as this probe ran it.",
                  Plural(r.sessions, "session", "sessions")),
  };
}

std::vector<std::string> NightTableLines(const NightForecast& n, size_t largest) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < n.tables.size() && i < largest; ++i) {
    const TableForecast& t = n.tables[i];
    std::string line = fmt::format("{}: {} of {:.0f} bytes, Copy Rows {}", t.name, Plural(t.rows, "row", "rows"),
                                   t.width, DurationText(t.copySeconds));
    if (t.parts > 1) line += fmt::format(" in {} parts", t.parts);
    line += ", its indexes and foreign keys " + DurationText(t.indexSeconds);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace kestrel
