#pragma once
// The night's length foreseen from rates the probe measured on the site's own servers: plain
// arithmetic, no connection.
//
// A row costs a part of its own and a part per byte of its width, both fitted to the sampled
// tables' own times on one session (the probe writes and reads them in the night's own mix). On
// one session a row is read and then written; over several sessions the rates of all of them
// together, measured on the same mix, say how much faster they go. Copy Rows is played out as the
// copy hands out its tables: largest first, a large table with a primary key in one part per
// session, each session as fast as the sessions busy at the time allow.

#include <cstdint>
#include <string>
#include <vector>

#include "db/Driver.h"

namespace kestrel {

// A rate measured for a fixed time: the rows it handled, their bytes, and its seconds.
struct MeasuredRate {
  int64_t rows = 0;
  double bytes = 0;
  double seconds = 0;

  double RowsPerSecond() const { return seconds > 0 ? static_cast<double>(rows) / seconds : 0; }
  double BytesPerSecond() const { return seconds > 0 ? bytes / seconds : 0; }
  double Width() const { return rows > 0 ? bytes / static_cast<double>(rows) : 0; }
};

// What a row costs on one session: seconds of its own and seconds per byte of its width.
struct RowCost {
  double perRow = 0;
  double perByte = 0;
  double Seconds(double width) const { return perRow + perByte * width; }
};

// The row cost that best fits (least squares, neither part below 0) the tables' own `measured`
// rows, bytes and seconds. Tables all of one width cannot tell the parts apart: their cost is
// then taken per byte alone.
RowCost FitRowCost(const std::vector<MeasuredRate>& measured);

struct NightRates {
  int sessions = 1;                   // Copy Rows' sessions ([Migrate] CopySessions)
  double measureSeconds = 0;          // each rate's time
  double roundTrip = 0;               // seconds, the median of 20
  MeasuredRate insertOne, insertAll;  // array inserts on one session, on `sessions` together
  MeasuredRate readOne, readAll;      // the source read the copy's way, likewise
  RowCost insertCost, readCost;       // fitted to each table's own times on one session
  double indexSecondsPerMillion = 0;  // an index build, per million rows of its table
  int64_t indexRows = 0;              // the rows of the table it was built on
  double createTablesSeconds = 0;     // the probe's own Create Tables, the night's statements
};

// A table of the night, as the source holds it.
struct NightTable {
  std::string name;
  int64_t rows = 0;        // the source's count (the numbers made, for a generated table)
  double width = 0;        // mean bytes of a row of its sample
  bool generated = false;  // its rows are made by the copy, not read
  int parts = 1;           // key ranges Copy Rows cuts it into (CopyPlan)
  int indexes = 0;         // built by Create Indexes, its primary key among them
  int foreignKeys = 0;     // checked by Create RIs over its rows
};

struct TableForecast {
  std::string name;
  int64_t rows = 0;
  double width = 0;
  int parts = 1;            // key ranges the copy cuts it into
  double copySeconds = 0;   // from its first part's start to its last part's end
  double indexSeconds = 0;  // its indexes and foreign keys
};

struct NightForecast {
  double copyRows = 0;
  double createIndexes = 0;
  double createRIs = 0;
  double createTables = 0;
  double Whole() const { return copyRows + createIndexes + createRIs + createTables; }
  std::vector<TableForecast> tables;  // largest first, as the copy hands them out
};

// Round trips a table (or part) costs besides its arrays: delete, open, commit, count, content read.
inline constexpr int kTableRoundTrips = 5;

// Why the rates cannot foresee a night (no rows measured, no time), or "".
std::string NightUnforeseen(const NightRates& rates);

// The night of `tables` at `rates`, which must be foreseeable (NightUnforeseen gives "").
NightForecast ForeseeNight(const NightRates& rates, const std::vector<NightTable>& tables);

// The bytes a row weighs in the measurements: a text's or a binary's bytes, 8 for a number or a
// date, 1 for NULL (a column costs something even empty).
double RowWidth(const Row& row);

// "45 s" under a minute, "12 min" under an hour, "3 h 05 min" from there on; to the nearest.
std::string DurationText(double seconds);

// "Night foreseen: 3 h 40 min (Copy Rows 3 h 05 min over 4 sessions, Create Indexes 20 min,
// Create RIs 10 min, Create Tables 15 s)"
std::string NightTotalLine(const NightForecast& night, int sessions);

// What the estimate rests on, a sentence a line: the measured rates, the sessions, the row counts.
std::vector<std::string> NightBasisLines(const NightRates& rates, const std::vector<NightTable>& tables);

// A line for each of the `largest` largest tables: "tHE_MoveItem: 114000 rows of 186 bytes, Copy
// Rows 12 min in 4 parts, its indexes and foreign keys 40 s".
std::vector<std::string> NightTableLines(const NightForecast& night, size_t largest);

}  // namespace kestrel
