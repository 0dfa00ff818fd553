// The pre-flight check's throughput against Copy Rows of the same table: the 10-column table of
// bench_copy_rows in a SQLite file, read through the ODBC driver once by the check (every value
// judged, the primary key and a unique index built) and once by Copy Rows into a second SQLite
// file. The check reads the same rows and writes none: it should be at least as fast.
//
//   bench_check [rows] [key-memory-MB]      (rows: 1000000, key memory: 32 MB by default)

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchTable.h"
#include "check/CheckScan.h"
#include "db/SnapshotFile.h"
#include "db/odbc/OdbcDriver.h"
#include "shell/Context.h"
#include "tables/CopyRows.h"

namespace {

using namespace kestrel;
using namespace kestrel::bench;

void Snapshot(const std::string& path, const std::vector<ColumnInfo>& columns, const std::vector<Row>& rows) {
  WriteSnapshotFile(path, columns, rows);
}

ColumnInfo Text(const char* name) {
  return {name, FieldType::String, 128};
}

// The catalogue of the table: its Oracle columns, its primary key and a unique index.
void WriteCatalogue(const std::string& dir) {
  Snapshot(dir + "MigrateTables.vtd", {Text("TableName")}, {{"tBench"}});
  const std::vector<std::vector<const char*>> columns = {
      {"anId", "number", "10", "0"},  {"acCode", "varchar2", "20", ""}, {"acName", "varchar2", "100", ""},
      {"anQty", "number", "19", "6"}, {"anPrice", "float", "", ""},     {"adDate", "date", "", ""},
      {"anFlag", "number", "5", "0"}, {"anBig", "number", "19", "0"},   {"acNote", "clob", "", ""},
      {"abData", "blob", "", ""}};
  std::vector<Row> rows;
  for (size_t i = 0; i < columns.size(); ++i)
    rows.push_back({"tBench", static_cast<int>(i + 1), columns[i][0], columns[i][1], columns[i][2],
                    columns[i][3], "", ""});
  Snapshot(dir + "MigrateTableStructures.vtd",
           {Text("TableName"),
            {"ZapSt", FieldType::SmallInt},
            Text("FieldName"),
            Text("ORADataType"),
            Text("ORASize"),
            Text("ORADec"),
            Text("ORADefaultValue"),
            Text("Required")},
           rows);
  Snapshot(dir + "MigrateTableIndexes.vtd",
           {Text("TableName"),
            {"ZapSt", FieldType::SmallInt},
            Text("FieldsName"),
            Text("IndexName"),
            Text("ixPrimary"),
            Text("ixUnique")},
           {{"tBench", 1, "anId", "pkBench", "T", "T"}, {"tBench", 2, "acCode", "ixBenchCode", "", "T"}});
  Snapshot(dir + "MigrateTableRIs.vtd",
           {Text("TableName"),
            Text("FieldName"),
            {"RefID", FieldType::Integer},
            {"RefNo", FieldType::Integer},
            Text("RefTable"),
            Text("RefField"),
            Text("RefCascadeUpdate"),
            Text("RefCascadeDelete")},
           {});
}

long MaxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const size_t keyMemory = (argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 32) << 20;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kestrel_bench_check_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";
    std::printf("Preparing %d rows of a 10-column table...\n", rows);
    std::fflush(stdout);
    MakeSource(folder + "source.db", rows);
    MakeEmptyTarget(folder + "target.db");
    WriteCatalogue(folder);

    // StepAPI=1: SQLite's ODBC driver streams the result instead of loading all of it first.
    auto sourceDriver = MakeOdbcDriver("Driver=SQLite3;StepAPI=1;Database=" + folder + "source.db");
    auto targetDriver = MakeOdbcDriver("Driver=SQLite3;Database=" + folder + "target.db");
    NullUi ui;
    Context ctx(ui, folder, "bench");
    ctx.SetDrivers({targetDriver.get(), sourceDriver.get(), nullptr});
    ctx.mscSQL.Open();

    CheckOptions options;
    options.schema = "BENCH";
    options.keyMemoryLimit = keyMemory;
    auto started = std::chrono::steady_clock::now();
    const CheckResult result = ScanSource(ctx, options);
    double seconds = Since(started);
    std::printf("check: %lld rows, %.2f s, %.0f rows/s\n", static_cast<long long>(result.RowsScanned()),
                seconds, result.RowsScanned() / seconds);
    std::printf("  (%lld refused, %d keys failing, %zu key runs spilled, peak memory %ld MB)\n",
                static_cast<long long>(result.RowsRefused()), result.KeysFailing(), result.spilledRuns,
                MaxRssMb());
    std::fflush(stdout);

    ctx.orasORA.Open();
    started = std::chrono::steady_clock::now();
    CopyRowsStep(ctx);
    seconds = Since(started);
    const int64_t copied = ctx.account.Tables().empty() ? 0 : ctx.account.Tables().front().rowsRead;
    std::printf("copy: %lld rows, %.2f s, %.0f rows/s\n", static_cast<long long>(copied), seconds,
                copied / seconds);
    ctx.mscSQL.Close();
    ctx.orasORA.Close();
    fs::remove_all(dir);
    return result.RowsScanned() == rows && copied == rows ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_check: %s\n", e.what());
    return 2;
  }
}
