#include "probe/NightRates.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/TextUtil.h"
#include "db/VirtualTable.h"
#include "probe/TableProbe.h"
#include "shell/Context.h"
#include "shell/IniFile.h"
#include "shell/UnattendedSettings.h"
#include "tables/CopyConnections.h"
#include "tables/CopyPlan.h"
#include "tables/CopyRules.h"
#include "tables/CopyValues.h"
#include "tables/KeyStatements.h"

namespace kestrel {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kTables = "MigrateTables.vtd";
constexpr const char* kIndexes = "MigrateTableIndexes.vtd";
constexpr const char* kRIs = "MigrateTableRIs.vtd";
// A table's sample held at most: a table of large values is sampled by fewer rows.
constexpr double kSampleBytes = 4 << 20;
constexpr int kRoundTrips = 20;
constexpr const char* kIndexName = "KESTREL_PROBE_NIGHT_IX";

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// A table's sample, read as the copy reads it and held for the inserts.
struct Sample {
  std::string table;
  bool generated = false;
  bool created = false;  // made in the scratch schema: the inserts write it
  std::vector<std::string> columns;
  std::vector<Row> rows;
  double bytes = 0;
  int64_t nightRows = 0;
  std::string indexFields;  // the columns of its first index in the snapshot; "" for none
};

// The rows of `table` (of `range` when given) through the copy's reading path: its query, its
// blanks kept, each value by its copy rule. `each` takes a row and its width, and returns whether
// to go on. Returns the source's column names.
std::vector<std::string> ReadAsCopy(MSQuery& src, const std::string& table,
                                    const std::optional<CopyRange>& range,
                                    const std::function<bool(Row&& row, double width)>& each) {
  KeepOneBlank keepOneBlank(src);
  if (range && !range->where.empty()) {
    src.SetSQL(CopySourceQuery(table) + " where " + range->where);
    src.SetParams(range->params);
  } else {
    src.SetSQL(CopySourceQuery(table));
  }
  const int64_t limit = range ? range->firstRows : 0;
  src.Open();
  std::vector<std::string> columns;
  std::vector<CopyRule> rules;
  for (int i = 0; i < src.FieldCount(); ++i) {
    columns.push_back(src.Fields(i).FieldName());
    rules.push_back(CopyRuleFor(table, src.Fields(i)));
  }
  Variant scratch;
  for (int64_t n = 0; !src.Eof() && (limit == 0 || n < limit); ++n) {
    Row row;
    row.reserve(columns.size());
    for (int i = 0; i < src.FieldCount(); ++i) {
      ValueChange change;
      row.push_back(CopiedValue(rules[static_cast<size_t>(i)], src.Fields(i), src, scratch, change));
    }
    const double width = RowWidth(row);
    if (!each(std::move(row), width)) break;
    src.Next();
  }
  src.Close();
  return columns;
}

// Hands out the samples in the night's mix: the next is the one furthest behind its share of the
// source's rows. Any thread.
class Mix {
 public:
  Mix(const std::vector<Sample>& samples, bool (*takes)(const Sample&)) : samples_(samples) {
    for (size_t i = 0; i < samples.size(); ++i)
      if (takes(samples[i]) && !samples[i].rows.empty() && samples[i].nightRows > 0) handed_.emplace(i, 0);
  }
  bool Takes(size_t sample) const { return handed_.contains(sample); }
  std::optional<size_t> Next() {
    std::lock_guard lock(mutex_);
    std::optional<size_t> best;
    double least = 0;
    for (const auto& [i, rows] : handed_) {
      const double share = rows / static_cast<double>(samples_[i].nightRows);
      if (!best || share < least) {
        best = i;
        least = share;
      }
    }
    if (best) handed_[*best] += static_cast<double>(samples_[*best].rows.size());
    return best;
  }

 private:
  const std::vector<Sample>& samples_;
  std::mutex mutex_;
  std::map<size_t, double> handed_;  // rows handed out, by sample
};

// What a measurement handled: in all, and table by table (by sample).
struct Tally {
  MeasuredRate all;
  std::map<size_t, MeasuredRate> tables;

  void Add(size_t table, int64_t rows, double bytes, double seconds) {
    for (MeasuredRate* m : {&all, &tables[table]}) {
      m->rows += rows;
      m->bytes += bytes;
      m->seconds += seconds;
    }
  }
  std::vector<MeasuredRate> Tables() const {
    std::vector<MeasuredRate> out;
    for (const auto& [table, m] : tables) out.push_back(m);
    return out;
  }
};

// One session's share of a measurement: a pass of one table at a time.
class Pass {
 public:
  virtual ~Pass() = default;
  // Handles one table and adds it, with its own time, to `tally`, ending by `deadline` where it
  // can; false when there is nothing to handle.
  virtual bool Run(Tally& tally, SteadyClock::time_point deadline) = 0;
};

// Opens `sessions` passes on this thread, runs them side by side for `seconds` (a pass under way
// ends first), and closes them here. The whole's time runs from the start to the last pass's end.
Tally Measure(int sessions, double seconds, const StopRequest& stop,
              const std::function<std::unique_ptr<Pass>()>& open) {
  std::vector<std::unique_ptr<Pass>> passes;
  for (int i = 0; i < sessions; ++i) passes.push_back(open());
  std::mutex mutex;
  std::string error;
  std::atomic<bool> quit{false};
  Tally tally;
  const auto start = SteadyClock::now();
  const auto deadline =
      start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (auto& pass : passes) {
    threads.emplace_back([&, p = pass.get()] {
      Tally own;
      try {
        while (!quit && !stop.Requested() && SecondsSince(start) < seconds && p->Run(own, deadline)) {
        }
      } catch (const std::exception& e) {
        std::lock_guard lock(mutex);
        if (error.empty()) error = e.what();
        quit = true;
      } catch (...) {
        // Nothing may leave a thread: the measurement ends with an error all the same.
        std::lock_guard lock(mutex);
        if (error.empty()) error = "a measuring session failed";
        quit = true;
      }
      std::lock_guard lock(mutex);
      for (const auto& [table, m] : own.tables) tally.Add(table, m.rows, m.bytes, m.seconds);
    });
  }
  for (std::thread& t : threads) t.join();
  tally.all.seconds = SecondsSince(start);
  passes.clear();
  stop.Check();
  if (!error.empty()) throw std::runtime_error(error);
  return tally;
}

// Array inserts of the samples into the scratch tables, on a session opened as a worker's.
class InsertPass : public Pass {
 public:
  // The target queries are opened here, before the time runs: as Copy Rows opens each table's once.
  InsertPass(Context& ctx, const std::string& schema, const std::vector<Sample>& samples, Mix& mix)
      : samples_(samples), mix_(mix) {
    OpenLikeWindow(ctx, ora_, script_, schema);
    for (size_t i = 0; i < samples.size(); ++i)
      if (mix.Takes(i)) Open(ctx, i);
  }

  bool Run(Tally& tally, SteadyClock::time_point) override {
    const std::optional<size_t> next = mix_.Next();
    if (!next) return false;
    const auto start = SteadyClock::now();
    const Sample& sample = samples_[*next];
    Target& target = *targets_.at(*next);
    ora_.StartTransaction();
    for (const Row& row : sample.rows) {
      target.query.Insert();
      for (size_t c = 0; c < row.size(); ++c)
        if (target.fields[c] != nullptr) target.fields[c]->SetAsVariant(row[c]);
      try {
        target.query.Post();
      } catch (const EAbort&) {
        target.query.Cancel();  // a refused row: its Copy Rows probe says why
      }
    }
    ora_.Commit();
    tally.Add(*next, static_cast<int64_t>(sample.rows.size()), sample.bytes, SecondsSince(start));
    return true;
  }

 private:
  struct Target {
    explicit Target(OraSession& ora) : query(ora) {}
    OraQuery query;
    std::vector<Field*> fields;  // by the sample's columns; nullptr for one Oracle lacks
  };

  // The table's target query as Copy Rows opens it, opened once: reopened for each pass, it would
  // read back what the passes before wrote.
  void Open(Context& ctx, size_t sample) {
    std::unique_ptr<Target>& target = targets_[sample];
    target = std::make_unique<Target>(ora_);
    OraQuery& q = target->query;
    q.ArrayPosting = true;
    q.BatchRows = ctx.orasqQuery.BatchRows;
    q.BatchBytes = ctx.orasqQuery.BatchBytes;
    q.OnPostError = [](DataSet&, const DatabaseError&, DataAction& action) { action = DataAction::Abort; };
    q.SetSQL(CopyTargetQuery(samples_[sample].table));
    q.Open();
    for (const std::string& column : samples_[sample].columns) target->fields.push_back(q.FindField(column));
  }

  const std::vector<Sample>& samples_;
  Mix& mix_;
  OraSession ora_;
  OraScript script_{ora_};
  std::map<size_t, std::unique_ptr<Target>> targets_;  // closed before the session
};

// Hands out the tables to read, largest first and round again, each for a slice of the time in
// proportion to its share of the source's rows (a fiftieth at the least). Any thread.
class Slices {
 public:
  Slices(const std::vector<Sample>& samples, double seconds) {
    double all = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      const Sample& s = samples[i];
      if (s.generated || s.rows.empty() || s.nightRows <= 0) continue;
      order_.push_back(i);
      all += static_cast<double>(s.nightRows);
    }
    std::stable_sort(order_.begin(), order_.end(),
                     [&](size_t a, size_t b) { return samples[a].nightRows > samples[b].nightRows; });
    for (size_t i : order_)
      seconds_[i] = std::max(seconds * static_cast<double>(samples[i].nightRows) / all, seconds / 50);
  }
  std::optional<std::pair<size_t, double>> Next() {
    std::lock_guard lock(mutex_);
    if (order_.empty()) return std::nullopt;
    const size_t i = order_[next_++ % order_.size()];
    return std::make_pair(i, seconds_[i]);
  }

 private:
  std::mutex mutex_;
  std::vector<size_t> order_;
  std::map<size_t, double> seconds_;
  size_t next_ = 0;
};

// Reads of the source, on a connection opened as a worker's: a table's own query streamed from its
// start for its slice, as the copy streams it (a range re-read for every thousand rows would pay
// the query's opening each time, which the copy pays once a table).
class ReadPass : public Pass {
 public:
  ReadPass(Context& ctx, const std::vector<Sample>& samples, Slices& slices)
      : samples_(samples), slices_(slices) {
    OpenLikeWindow(ctx, sql_);
  }

  bool Run(Tally& tally, SteadyClock::time_point deadline) override {
    const auto next = slices_.Next();
    if (!next) return false;
    const auto start = SteadyClock::now();
    const auto end = std::min(deadline, start + std::chrono::duration_cast<SteadyClock::duration>(
                                                    std::chrono::duration<double>(next->second)));
    int64_t n = 0;
    double bytes = 0;
    ReadAsCopy(source_, samples_[next->first].table, std::nullopt, [&](Row&&, double width) {
      bytes += width;
      ++n;
      return SteadyClock::now() < end;
    });
    tally.Add(next->first, n, bytes, SecondsSince(start));
    return true;
  }

 private:
  const std::vector<Sample>& samples_;
  Slices& slices_;
  MSConnection sql_;
  MSQuery source_{sql_};
};

// The `fields` of every row of a snapshot, as text (a file missing gives none).
std::vector<std::map<std::string, std::string>> SnapshotRows(const std::string& path,
                                                             const std::vector<std::string>& fields) {
  std::vector<std::map<std::string, std::string>> rows;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return rows;
  VirtualTable vt;
  vt.Open();
  vt.LoadFromFile(path);
  for (; !vt.Eof(); vt.Next()) {
    std::map<std::string, std::string> row;
    for (const std::string& f : fields) row[f] = vt.FieldByName(f).AsString();
    rows.push_back(std::move(row));
  }
  return rows;
}

double RoundTrip(OraSession& ora) {
  auto statement = ora.Conn().Prepare("select 1 from dual");
  std::vector<double> times;
  for (int i = 0; i < kRoundTrips; ++i) {
    const auto start = SteadyClock::now();
    auto rs = statement->Query();
    Row row;
    rs->Next(row);
    times.push_back(SecondsSince(start));
  }
  std::nth_element(times.begin(), times.begin() + kRoundTrips / 2, times.end());
  return times[kRoundTrips / 2];
}

int64_t CountOf(Connection& conn, const std::string& sql) {
  auto rs = conn.Prepare(sql)->Query();
  Row row;
  return rs->Next(row) && !row.empty() ? row[0].AsInteger() : 0;
}

}  // namespace

double ReadMeasureSeconds(const IniFile& ini) {
  const std::string text = Trim(ini.ReadString("Probe", "MeasureSeconds", ""));
  if (text.empty()) return kNightMeasureSeconds;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !(seconds > 0 && seconds <= 600))
    throw SettingsFileError("Settings file " + ini.FileName() + ", section [Probe]: MeasureSeconds=" + text +
                            " is not a number of seconds above 0 and at most 600.");
  return seconds;
}

NightMeasure MeasureNight(Context& ctx, const std::set<std::string>& created, double seconds) {
  NightMeasure m;
  NightRates& r = m.rates;
  r.sessions = ctx.config.copySessions;
  r.measureSeconds = seconds;
  const std::string schema = ctx.orasORA.Schema();

  // The tables as Copy Rows plans them: the source's counts, the key ranges.
  std::vector<std::string> names;
  for (const auto& row : SnapshotRows(ctx.ExeDir + kTables, {"TableName"}))
    names.push_back(row.at("TableName"));
  const std::vector<PlannedTable> plan =
      PlanCopy(ctx.mscSQL, names, ctx.ExeDir + kIndexes, r.sessions, ctx.config.copyPartMinRows);
  std::map<std::string, int> indexes, foreignKeys;
  std::map<std::string, std::string> indexFields;
  for (const auto& row : SnapshotRows(ctx.ExeDir + kIndexes, {"TableName", "FieldsName", "ixPrimary"})) {
    const std::string table = UpperAscii(row.at("TableName"));
    ++indexes[table];
    if (indexFields[table].empty() || row.at("ixPrimary") == "T") indexFields[table] = row.at("FieldsName");
  }
  std::set<std::pair<std::string, std::string>> constraints;
  for (const auto& row : SnapshotRows(ctx.ExeDir + kRIs, {"TableName", "RefID"}))
    if (constraints.insert({UpperAscii(row.at("TableName")), row.at("RefID")}).second)
      ++foreignKeys[UpperAscii(row.at("TableName"))];

  // Each table's sample, read once as the copy reads it.
  const RowKeys keys = RowKeys::Read(ctx.ExeDir + kIndexes);
  std::vector<Sample> samples;
  MSQuery source(ctx.mscSQL);
  for (const PlannedTable& p : plan) {
    ctx.stop.Check();
    Sample s;
    s.table = p.name;
    s.generated = SameTextAscii(p.name, "tRX_SysNo");
    s.created = created.contains(p.name);
    s.nightRows = p.rows;
    s.indexFields = indexFields[UpperAscii(p.name)];
    if (s.generated) {
      s.columns = {"anNo"};
      for (int64_t k = 1; k <= std::min<int64_t>(kSampleRows, p.rows); ++k) {
        s.rows.push_back({Variant(k)});
        s.bytes += RowWidth(s.rows.back());
      }
    } else if (p.rows > 0) {
      try {
        const TableSample sample = SampleOf(ctx.mscSQL, p.name, keys.Primary(p.name), p.rows);
        s.columns = ReadAsCopy(source, p.name, sample.range, [&s](Row&& row, double width) {
          s.rows.push_back(std::move(row));
          s.bytes += width;
          return s.bytes < kSampleBytes;
        });
      } catch (const std::exception&) {
        // Not read: its Copy Rows probe gives the error; the table counts at the mix's width.
        s.rows.clear();
        s.bytes = 0;
      }
    }
    samples.push_back(std::move(s));
  }

  r.roundTrip = RoundTrip(ctx.orasORA);
  Mix written(samples, [](const Sample& s) { return s.created; });
  const auto inserts = [&] { return std::make_unique<InsertPass>(ctx, schema, samples, written); };
  const Tally insertOne = Measure(1, seconds, ctx.stop, inserts);
  r.insertOne = insertOne.all;
  r.insertCost = FitRowCost(insertOne.Tables());
  r.insertAll = r.sessions > 1 ? Measure(r.sessions, seconds, ctx.stop, inserts).all : r.insertOne;
  Slices slices(samples, seconds);
  const auto reads = [&] { return std::make_unique<ReadPass>(ctx, samples, slices); };
  const Tally readOne = Measure(1, seconds, ctx.stop, reads);
  r.readOne = readOne.all;
  r.readCost = FitRowCost(readOne.Tables());
  r.readAll = r.sessions > 1 ? Measure(r.sessions, seconds, ctx.stop, reads).all : r.readOne;

  // An index as Create Indexes words it, on the scratch table of the most rows of the night.
  const Sample* fullest = nullptr;
  for (const Sample& s : samples)
    if (s.created && !s.rows.empty() && !s.indexFields.empty() &&
        (!fullest || s.nightRows > fullest->nightRows))
      fullest = &s;
  if (fullest) {
    Connection& conn = ctx.orasORA.Conn();
    r.indexRows = CountOf(conn, CopyCountQuery(fullest->table));
    const auto start = SteadyClock::now();
    conn.Execute(UpperAscii(IndexStatement(fullest->table, kIndexName, fullest->indexFields, false)));
    if (r.indexRows > 0)
      r.indexSecondsPerMillion = SecondsSince(start) / static_cast<double>(r.indexRows) * 1e6;
  }

  for (const StepRecord& step : ctx.FLog.Steps())
    if (step.label == kCreateTablesArea) r.createTablesSeconds = step.seconds;
  const double width = r.insertAll.Width();
  for (size_t i = 0; i < plan.size(); ++i) {
    const Sample& s = samples[i];
    NightTable t;
    t.name = plan[i].name;
    t.rows = plan[i].rows;
    t.width = s.rows.empty() ? width : s.bytes / static_cast<double>(s.rows.size());
    t.generated = s.generated;
    t.parts = std::max<int>(1, static_cast<int>(plan[i].parts.size()));
    t.indexes = indexes[UpperAscii(t.name)];
    t.foreignKeys = foreignKeys[UpperAscii(t.name)];
    m.tables.push_back(std::move(t));
  }
  return m;
}

}  // namespace kestrel
