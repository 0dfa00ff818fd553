// Copy Rows throughput: a 10-column table copied from one SQLite file to another through the
// ODBC driver and the Copy Rows step, next to the same copy done straight on the driver (fetch a
// row, execute the prepared insert: the floor of any one-insert-per-row copy) and sqlite3's own
// INSERT INTO ... SELECT between the two files attached to one connection. Wall time and the
// process's CPU time are both shown: on a busy machine the CPU figure is the steadier one.
//
//   bench_copy_rows [rows] [work-folder]      (rows: 1000000 by default)
//
// The Oracle side: the same table (its memo column holding short and some 10 KB texts) copied by
// the Copy Rows step from SQLite into the stand-in Oracle client library through the OCI driver,
// once posting row by row and once in arrays, each call that is a server round trip on Oracle
// made to wait the given time:
//
//   bench_copy_rows --target standin --rtt-us 500 [rows]      (rows: 100000 by default)
//
// Copy over several sessions: eight tables of the same layout holding [rows] rows in all (one
// table half of them, the others unequal), copied by the step once on one session and once on
// --sessions sessions, every row costing the stand-in's server --row-us microseconds:
//
//   bench_copy_rows --target standin --rtt-us 500 --row-us 100 --sessions 4 [rows]   (240000)
//
// With --verify the arrays' run is made five more times with the content verification and five
// times without, in turn; the best of each prints what the verification cost beside the copy's
// time, then the Oracle read alone.
// A table whose every row the target refuses (a check no row meets), the run log kept in the
// journal and the run closed as the program closes it (error-log file, settings, report): the peak
// memory of a tenth of the rows and of all of them, each in a process of its own, must be about
// the same.
//
//   bench_copy_rows --refuse-all [rows]      (rows: 200000 by default)

#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchTable.h"
#include "db/VirtualTable.h"
#include "db/oci/OciDriver.h"
#include "db/odbc/OdbcDriver.h"
#include "shell/Context.h"
#include "tables/ContentVerify.h"
#include "tables/CopyRows.h"
#include "tables/CopyRules.h"
#include "wizard/Wizard.h"

namespace {

using namespace kestrel;
using namespace kestrel::bench;
using SteadyClock = std::chrono::steady_clock;

// The stand-in's Oracle types for the same table.
constexpr const char* kOracleDdl =
    "create table tBench (anId NUMBER(10), acCode VARCHAR2(20), acName VARCHAR2(100), anQty NUMBER(19,6), "
    "anPrice BINARY_DOUBLE, adDate DATE, anFlag NUMBER(5), anBig NUMBER(19), acNote CLOB, abData BLOB)";

// The layout's DDL for a table of another name.
std::string Renamed(const char* ddl, const std::string& table) {
  std::string out = ddl;
  out.replace(out.find("tBench"), 6, table);
  return out;
}

long long CountRows(const std::string& path) {
  sqlite3* db = OpenDb(path);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "select count(*) from tBench", -1, &st, nullptr);
  sqlite3_step(st);
  const long long n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

double CpuNow() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Wall and CPU seconds of one timed run.
struct Timer {
  SteadyClock::time_point wall = SteadyClock::now();
  double cpu = CpuNow();
  double WallSeconds() const { return std::chrono::duration<double>(SteadyClock::now() - wall).count(); }
  double CpuSeconds() const { return CpuNow() - cpu; }
};

long MaxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

void Report(const char* what, long long rows, double wall, double cpu) {
  std::printf("%-44s %9lld rows  wall %7.2f s %9.0f rows/s  cpu %7.2f s %9.0f rows/s\n", what, rows, wall,
              rows / wall, cpu, rows / cpu);
}

// The copy straight on the driver: one prepared insert executed per fetched row, one transaction.
void DriverCopy(Driver& sourceDriver, Driver& targetDriver) {
  std::unique_ptr<Connection> src = sourceDriver.Connect({});
  std::unique_ptr<Connection> dst = targetDriver.Connect({});
  std::unique_ptr<Statement> select = src->Prepare("select * from tBench");
  std::unique_ptr<ResultSet> rows = select->Query();
  std::string names, markers;
  for (size_t i = 0; i < rows->Columns().size(); ++i) {
    names += (i ? "," : "") + rows->Columns()[i].name;
    markers += (i ? "," : "") + dst->ParamMarker(static_cast<int>(i));
  }
  std::unique_ptr<Statement> insert =
      dst->Prepare("insert into tBench (" + names + ") values (" + markers + ")");
  dst->SetAutoCommit(false);
  Row row;
  while (rows->Next(row)) insert->Execute(row);
  dst->Commit();
}

// The stand-in client library: where the build put it, else beside this program.
std::string StandinPath() {
  namespace fs = std::filesystem;
#ifdef KESTREL_OCI_STANDIN_PATH
  if (fs::exists(KESTREL_OCI_STANDIN_PATH)) return KESTREL_OCI_STANDIN_PATH;
#endif
  const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "libkestrel_oci_standin.so";
  if (fs::exists(beside)) return beside.string();
  throw std::runtime_error("the stand-in client library libkestrel_oci_standin.so was not found beside " +
                           fs::read_symlink("/proc/self/exe").string() + " nor where the build put it");
}

template <class Fn>
Fn Symbol(void* library, const char* name) {
  void* f = dlsym(library, name);
  if (f == nullptr) throw std::runtime_error(std::string("the stand-in library lacks ") + name);
  return reinterpret_cast<Fn>(f);
}

struct Standin {
  explicit Standin(const std::string& path) {
    library = dlopen(path.c_str(), RTLD_NOW);
    if (library == nullptr) throw std::runtime_error("cannot load " + path + ": " + dlerror());
    AddAccount = Symbol<void (*)(const char*, const char*)>(library, "OciStandin_AddAccount");
    Sql = Symbol<const char* (*)(const char*)>(library, "OciStandin_Sql");
    RoundTrips = Symbol<long long (*)()>(library, "OciStandin_RoundTrips");
  }
  void* library = nullptr;
  void (*AddAccount)(const char*, const char*) = nullptr;
  const char* (*Sql)(const char*) = nullptr;
  long long (*RoundTrips)() = nullptr;
};

// An empty work folder in the temporary folder, named `prefix` and this process's id.
std::filesystem::path FreshDir(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / (prefix + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The table snapshot "MigrateTables.vtd" in `dir`, naming these tables.
void WriteTablesSnapshot(const std::filesystem::path& dir, const std::vector<std::string>& names) {
  VirtualTable tables;
  tables.AddFieldDef("TableName", FieldType::String, 128);
  tables.Open();
  for (const std::string& name : names) {
    tables.Append();
    tables.FieldByName("TableName").SetAsString(name);
    tables.Post();
  }
  tables.SaveToFile((dir / "MigrateTables.vtd").string());
}

// Copy Rows from the SQLite file `source` (streamed, as SQL Server) into the stand-in (as Oracle,
// logged on as "bench"), with `dir` as the program's folder: both sessions open once made.
struct StandinRun {
  StandinRun(const std::filesystem::path& dir, const std::string& source)
      : sourceDriver(MakeOdbcDriver("Driver=SQLite3;StepAPI=1;Database=" + source)),
        ctx(ui, dir.string() + "/", "bench") {
    standin.AddAccount("bench", "bench");
    ctx.SetDrivers({targetDriver.get(), sourceDriver.get(), nullptr});
    ctx.orasORA.Server = "bench:1521:BENCH";
    ctx.orasORA.Username = "bench";
    ctx.orasORA.Password = "bench";
    ctx.orasORA.Open();
    ctx.mscSQL.Open();
  }
  void Close() {
    ctx.mscSQL.Close();
    ctx.orasORA.Close();
  }

  const std::string path = StandinPath();
  Standin standin{path};
  std::unique_ptr<Driver> sourceDriver;
  std::unique_ptr<Driver> targetDriver = MakeOciDriver(path);
  NullUi ui;
  Context ctx;
};

// Copy Rows from the SQLite file into the stand-in, posting row by row (`arrays` false) or in
// arrays; prints the mode's line and returns its wall seconds (and its processor seconds in `cpu`).
double StandinCopy(Context& ctx, Standin& standin, bool arrays, long rttMicros, double* cpu = nullptr) {
  ctx.orasqQuery.BatchRows = arrays ? 1000 : 0;
  setenv("KESTREL_STANDIN_RTT_US", std::to_string(rttMicros).c_str(), 1);
  const size_t linesBefore = ctx.FLog.Lines().size();
  const long long tripsBefore = standin.RoundTrips();
  Timer timer;
  CopyRowsStep(ctx);
  const double seconds = timer.WallSeconds();
  if (cpu != nullptr) *cpu = timer.CpuSeconds();
  const long long trips = standin.RoundTrips() - tripsBefore;
  unsetenv("KESTREL_STANDIN_RTT_US");
  const auto& lines = ctx.FLog.Lines();
  for (size_t i = linesBefore; i < lines.size(); ++i) {
    if (lines[i].find(" at: ") == std::string::npos && lines[i].find("=====") == std::string::npos)
      std::printf("log: %s\n", lines[i].c_str());
  }
  const long long rows = std::atoll(standin.Sql("select count(*) from tBench"));
  std::printf("%s: %lld rows, %.2f s, %.0f rows/s, %lld round trips, %.2f per 1000 rows\n",
              arrays ? "arrays" : "row-by-row", rows, seconds, rows / seconds, trips,
              rows > 0 ? trips * 1000.0 / rows : 0.0);
  std::fflush(stdout);
  return seconds;
}

// The verification's cost: the arrays' run with it on (the source digest made while the copy
// reads, the Oracle read after the commit) against the same run without it, five of each in turn,
// each side's best taken so that the load of the machine counts as little as it can; beside the
// wall time, the processor time of both, which another program's load hardly moves. Then the
// Oracle read alone, on a check fed the same source rows.
void StandinVerify(Context& ctx, Standin& standin, long rttMicros, double copySeconds) {
  double without = copySeconds, with = 1e300, cpuWithout = 1e300, cpuWith = 1e300;
  for (int run = 0; run < 5; ++run) {
    double cpu = 0;
    ctx.config.verifyContent = true;
    with = std::min(with, StandinCopy(ctx, standin, true, rttMicros, &cpu));
    cpuWith = std::min(cpuWith, cpu);
    ctx.config.verifyContent = false;
    without = std::min(without, StandinCopy(ctx, standin, true, rttMicros, &cpu));
    cpuWithout = std::min(cpuWithout, cpu);
  }
  ctx.config.verifyContent = true;
  CopyRowsStep(ctx);  // the last copy verified: its account tells the rows compared
  const long long rows = ctx.account.Tables().front().rowsRead;

  ctx.msqQuery.SetSQL(CopySourceQuery("tBench"));
  ctx.orasqQuery.SetSQL(CopyTargetQuery("tBench"));
  ctx.msqQuery.Open();
  ctx.orasqQuery.Open();
  ContentCheck check("tBench", ctx.msqQuery, ctx.orasqQuery);
  while (!ctx.msqQuery.Eof()) {
    check.AddSourceRow(ctx.msqQuery);
    ctx.msqQuery.Next();
  }
  ctx.msqQuery.Close();
  ctx.orasqQuery.Close();
  setenv("KESTREL_STANDIN_RTT_US", std::to_string(rttMicros).c_str(), 1);
  const long long tripsBefore = standin.RoundTrips();
  TableAccount account;
  Timer read;
  check.Verify(ctx, account);
  const double readSeconds = read.WallSeconds();
  unsetenv("KESTREL_STANDIN_RTT_US");

  const double seconds = with - without;
  std::printf("verify: %lld rows, %.2f s, %.0f%% of the copy's time\n", rows, seconds,
              100.0 * seconds / without);
  std::printf(
      "verify detail: best copy %.2f s without, %.2f s with; processor %.2f s without, %.2f s with "
      "(%.0f%%); the Oracle read alone %.2f s, %lld round trips; content %s\n",
      without, with, cpuWithout, cpuWith, 100.0 * (cpuWith - cpuWithout) / cpuWithout, readSeconds,
      standin.RoundTrips() - tripsBefore, ContentText(account).c_str());
  std::fflush(stdout);
}

int RunStandin(int rows, long rttMicros, bool verify) {
  const std::filesystem::path dir = FreshDir("kestrel_bench_copy_rows_standin_");
  const std::string source = (dir / "source.db").string();
  std::printf("Preparing %d rows of a 10-column table (round trip %ld us)...\n", rows, rttMicros);
  std::fflush(stdout);
  MakeSource(source, rows, true);
  WriteTablesSnapshot(dir, {"tBench"});

  StandinRun run(dir, source);
  Standin& standin = run.standin;
  Context& ctx = run.ctx;
  if (std::string answer = standin.Sql(kOracleDdl); answer.rfind("error", 0) == 0)
    throw std::runtime_error(answer);
  ctx.config.copySessions = 1;  // one session's round trips and times; --sessions measures several
  ctx.config.verifyContent = false;
  StandinCopy(ctx, standin, false, rttMicros);
  const double arrays = StandinCopy(ctx, standin, true, rttMicros);
  if (verify) StandinVerify(ctx, standin, rttMicros, arrays);
  run.Close();
  std::filesystem::remove_all(dir);
  return ctx.FLog.Failures() == 0 ? 0 : 1;
}

// Eight tables, [rows] in all: tBench1 half of them, the other seven 7:6:5:4:3:2:1 of the rest.
std::vector<std::pair<std::string, int>> SessionTables(int rows) {
  std::vector<std::pair<std::string, int>> tables = {{"tBench1", rows / 2}};
  const int rest = rows - rows / 2;
  int given = 0;
  for (int i = 0; i < 7; ++i) {
    const int n = i == 6 ? rest - given : rest * (7 - i) / 28;
    given += n;
    tables.emplace_back("tBench" + std::to_string(i + 2), n);
  }
  return tables;
}

// One run of the step with `sessions` sessions into freshly created tables; returns its seconds.
double SessionsRun(Context& ctx, Standin& standin, const std::vector<std::pair<std::string, int>>& tables,
                   int sessions, long long& rows) {
  for (const auto& [name, count] : tables) {
    standin.Sql(("drop table if exists " + name).c_str());
    if (std::string answer = standin.Sql(Renamed(kOracleDdl, name).c_str()); answer.rfind("error", 0) == 0)
      throw std::runtime_error(answer);
  }
  ctx.config.copySessions = sessions;
  const int failuresBefore = ctx.FLog.Failures();
  Timer timer;
  CopyRowsStep(ctx);
  const double seconds = timer.WallSeconds();
  if (ctx.FLog.Failures() != failuresBefore) throw std::runtime_error("the copy logged failures");
  rows = 0;
  for (const auto& [name, count] : tables)
    rows += std::atoll(standin.Sql(("select count(*) from " + name).c_str()));
  return seconds;
}

int RunSessions(int rows, long rttMicros, long rowMicros, int sessions) {
  const std::filesystem::path dir = FreshDir("kestrel_bench_copy_sessions_");
  const std::string source = (dir / "source.db").string();
  const auto tables = SessionTables(rows);
  std::printf("Preparing %d rows in %zu tables of a 10-column layout (round trip %ld us, %ld us a row)...\n",
              rows, tables.size(), rttMicros, rowMicros);
  std::fflush(stdout);

  VirtualTable indexes;
  indexes.AddFieldDef("TableName", FieldType::String, 128);
  indexes.AddFieldDef("ZapSt", FieldType::SmallInt);
  indexes.AddFieldDef("FieldsName", FieldType::String, 255);
  indexes.AddFieldDef("IndexName", FieldType::String, 128);
  indexes.AddFieldDef("ixPrimary", FieldType::FixedChar, 1);
  indexes.AddFieldDef("ixUnique", FieldType::FixedChar, 1);
  indexes.Open();
  std::vector<std::string> names;
  for (const auto& [name, count] : tables) {
    MakeSource(source, count, false, name);
    names.push_back(name);
    indexes.Append();
    indexes.FieldByName("TableName").SetAsString(name);
    indexes.FieldByName("ZapSt").SetAsInteger(1);
    indexes.FieldByName("FieldsName").SetAsString("anId");
    indexes.FieldByName("IndexName").SetAsString("PK_" + name);
    indexes.FieldByName("ixPrimary").SetAsString("T");
    indexes.FieldByName("ixUnique").SetAsString("T");
    indexes.Post();
  }
  WriteTablesSnapshot(dir, names);
  indexes.SaveToFile((dir / "MigrateTableIndexes.vtd").string());

  StandinRun run(dir, source);
  Standin& standin = run.standin;
  Context& ctx = run.ctx;
  setenv("KESTREL_STANDIN_RTT_US", std::to_string(rttMicros).c_str(), 1);
  setenv("KESTREL_STANDIN_ROW_US", std::to_string(rowMicros).c_str(), 1);

  long long copied = 0;
  const double one = SessionsRun(ctx, standin, tables, 1, copied);
  std::printf("sessions 1: %lld rows, %.2f s, %.0f rows/s\n", copied, one, copied / one);
  std::printf("peak memory after one session: %ld MB\n", MaxRssMb());
  std::fflush(stdout);
  const double many = SessionsRun(ctx, standin, tables, sessions, copied);
  std::printf("sessions %d: %lld rows, %.2f s, %.0f rows/s, %.2fx one session\n", sessions, copied, many,
              copied / many, one / many);
  std::printf("peak memory after %d sessions: %ld MB\n", sessions, MaxRssMb());
  unsetenv("KESTREL_STANDIN_RTT_US");
  unsetenv("KESTREL_STANDIN_ROW_US");
  run.Close();
  std::filesystem::remove_all(dir);
  return copied == rows ? 0 : 1;
}

// One refused-rows run in this process: prints its figures; returns 0 when every row was refused
// and logged.
int RefuseAllOnce(int rows) {
  namespace fs = std::filesystem;
  const fs::path dir = FreshDir("kestrel_bench_refuse_all_");
  const std::string source = (dir / "source.db").string();
  const std::string target = (dir / "target.db").string();
  MakeSource(source, rows);
  sqlite3* db = OpenDb(target);
  std::string ddl = kTableDdl;
  ddl.replace(ddl.find("anId integer"), 12, "anId integer check (anId < 0)");
  Exec(db, ddl);
  sqlite3_close(db);
  WriteTablesSnapshot(dir, {"tBench"});

  auto sourceDriver = MakeOdbcDriver("Driver=SQLite3;StepAPI=1;Database=" + source);
  auto targetDriver = MakeOdbcDriver("Driver=SQLite3;Database=" + target);
  NullUi ui;
  const std::string exeDir = dir.string() + "/";
  Context ctx(ui, exeDir, "bench");
  // The program's own run log, journal and close.
  Wizard wizard(ctx);
  wizard.FIniFileName = exeDir + "bench.ini";
  ctx.SetDrivers({targetDriver.get(), sourceDriver.get(), nullptr});
  ctx.orasORA.Open();
  ctx.mscSQL.Open();
  const long before = MaxRssMb();
  Timer timer;
  ctx.FLog.StartBanner();
  CopyRowsStep(ctx);
  if (!wizard.FormClose()) throw std::runtime_error("the close was refused");
  const std::string log = wizard.LastErrorLogFile();
  const double seconds = timer.WallSeconds();
  const long long refused = ctx.account.Totals().rowsRefused;
  std::printf(
      "%8d rows, %8lld refused: peak memory %4ld MB (%4ld MB before the step), error-log file %6.1f MB, "
      "%.1f s\n",
      rows, refused, MaxRssMb(), before, static_cast<double>(fs::file_size(log)) / 1e6, seconds);
  std::fflush(stdout);
  fs::remove_all(dir);
  return refused == rows ? 0 : 1;
}

int RefuseAll(int rows) {
  int status = 0;
  for (int n : {rows / 10, rows}) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      int rc = 2;
      try {
        rc = RefuseAllOnce(n);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_copy_rows: %s\n", e.what());
      }
      std::fflush(nullptr);
      _exit(rc);
    }
    int child = 0;
    waitpid(pid, &child, 0);
    if (!WIFEXITED(child) || WEXITSTATUS(child) != 0) status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string targetKind = "sqlite";
    long rttMicros = 0;
    long rowMicros = 0;
    int sessions = 0;
    bool verify = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--target" && i + 1 < argc) {
        targetKind = argv[++i];
      } else if (arg == "--verify") {
        verify = true;
      } else if (arg == "--rtt-us" && i + 1 < argc) {
        rttMicros = std::atol(argv[++i]);
      } else if (arg == "--row-us" && i + 1 < argc) {
        rowMicros = std::atol(argv[++i]);
      } else if (arg == "--sessions" && i + 1 < argc) {
        sessions = std::atoi(argv[++i]);
      } else {
        positional.push_back(arg);
      }
    }
    if (!positional.empty() && positional[0] == "--refuse-all")
      return RefuseAll(positional.size() > 1 ? std::atoi(positional[1].c_str()) : 200000);
    if (targetKind == "standin" && sessions > 0)
      return RunSessions(positional.empty() ? 240000 : std::atoi(positional[0].c_str()), rttMicros, rowMicros,
                         sessions);
    if (targetKind == "standin")
      return RunStandin(positional.empty() ? 100000 : std::atoi(positional[0].c_str()), rttMicros, verify);
    if (targetKind != "sqlite")
      throw std::runtime_error("unknown target '" + targetKind + "' (sqlite or standin)");
    const int rows = !positional.empty() ? std::atoi(positional[0].c_str()) : 1000000;
    namespace fs = std::filesystem;
    const fs::path dir = positional.size() > 1 ? fs::path(positional[1])
                                               : fs::temp_directory_path() / "kestrel_bench_copy_rows";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string source = (dir / "source.db").string();
    const std::string target = (dir / "target.db").string();
    const std::string native = (dir / "native.db").string();
    const std::string direct = (dir / "direct.db").string();

    std::printf("Preparing %d rows of a 10-column table...\n", rows);
    MakeSource(source, rows);
    MakeEmptyTarget(target);
    MakeEmptyTarget(native);
    MakeEmptyTarget(direct);

    WriteTablesSnapshot(dir, {"tBench"});

    // StepAPI=1: SQLite's ODBC driver streams the result instead of loading all of it first.
    auto sourceDriver = MakeOdbcDriver("Driver=SQLite3;StepAPI=1;Database=" + source);
    auto targetDriver = MakeOdbcDriver("Driver=SQLite3;Database=" + target);
    NullUi ui;
    Context ctx(ui, dir.string() + "/", "bench");
    ctx.SetDrivers({targetDriver.get(), sourceDriver.get(), nullptr});
    ctx.orasORA.Open();
    ctx.mscSQL.Open();

    Timer step;
    CopyRowsStep(ctx);
    const double stepWall = step.WallSeconds(), stepCpu = step.CpuSeconds();
    std::printf("peak memory after the step: %ld MB\n", MaxRssMb());
    ctx.mscSQL.Close();
    ctx.orasORA.Close();
    const long long copied = CountRows(target);
    for (const std::string& line : ctx.FLog.Lines()) {
      if (line.find("Start at") == std::string::npos && line.find("Finish at") == std::string::npos &&
          line.find("=====") == std::string::npos) {
        std::printf("log: %s\n", line.c_str());
      }
    }

    auto directDriver = MakeOdbcDriver("Driver=SQLite3;Database=" + direct);
    Timer driverOnly;
    DriverCopy(*sourceDriver, *directDriver);
    const double directWall = driverOnly.WallSeconds(), directCpu = driverOnly.CpuSeconds();
    std::printf("peak memory after the driver copy: %ld MB\n", MaxRssMb());

    sqlite3* db = OpenDb(native);
    Exec(db, "attach database '" + source + "' as src");
    Timer nativeCopy;
    Exec(db, "insert into tBench select * from src.tBench");
    const double nativeWall = nativeCopy.WallSeconds(), nativeCpu = nativeCopy.CpuSeconds();
    sqlite3_close(db);

    Report("Copy Rows step (ODBC, arrays of rows)", copied, stepWall, stepCpu);
    Report("Same copy on the driver (one execute per row)", CountRows(direct), directWall, directCpu);
    Report("sqlite3 INSERT INTO ... SELECT (attached)", CountRows(native), nativeWall, nativeCpu);
    fs::remove_all(dir);
    return copied == rows ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_copy_rows: %s\n", e.what());
    return 2;
  }
}
