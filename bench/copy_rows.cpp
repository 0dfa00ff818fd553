// Copy Rows throughput: a 10-column table copied from one SQLite file to another through the
// ODBC driver and the Copy Rows step, next to sqlite3's own INSERT INTO ... SELECT between the
// two files attached to one connection.
//
//   bench_copy_rows [rows] [work-folder]      (rows: 1000000 by default)

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "db/VirtualTable.h"
#include "db/odbc/OdbcDriver.h"
#include "shell/Context.h"
#include "tables/CopyRows.h"

namespace {

using namespace kestrel;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kTableDdl =
    "create table tBench (anId integer, acCode varchar(20), acName varchar(100), anQty numeric(19,6), "
    "anPrice double, adDate timestamp, anFlag smallint, anBig bigint, acNote text, abData blob)";

class NullUi : public Ui {
 public:
  void Repaint(UiPart) override {}
  void PumpMessages() override {}
  void SetBusyCursor(bool) override {}
  void ShowErrorBox(const std::string&) override {}
  void ShellOpen(const std::string&, const std::string&) override {}
  void CloseWindow() override {}
};

void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string message = err != nullptr ? err : "unknown error";
    sqlite3_free(err);
    throw std::runtime_error(sql + ": " + message);
  }
}

sqlite3* OpenDb(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  return db;
}

void MakeSource(const std::string& path, int rows) {
  sqlite3* db = OpenDb(path);
  Exec(db, kTableDdl);
  Exec(db, "begin");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "insert into tBench values (?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
  const std::string blob(64, '\x5a');
  for (int i = 1; i <= rows; ++i) {
    const std::string code = "C" + std::to_string(i);
    const std::string name = "Article number " + std::to_string(i) + " of the benchmark table";
    const std::string qty = std::to_string(i % 100000) + "." + std::to_string(100000 + i % 999999).substr(1);
    char date[32];
    std::snprintf(date, sizeof date, "2024-%02d-%02d %02d:%02d:%02d", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                  (i / 60) % 60);
    const std::string note = (i % 10 == 0) ? std::string() : "note " + std::to_string(i);
    sqlite3_bind_int(st, 1, i);
    sqlite3_bind_text(st, 2, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, qty.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 5, i * 0.25);
    sqlite3_bind_text(st, 6, date, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 7, i % 2);
    sqlite3_bind_int64(st, 8, int64_t{i} * 1000003);
    if (note.empty()) {
      sqlite3_bind_null(st, 9);
    } else {
      sqlite3_bind_text(st, 9, note.c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_bind_blob(st, 10, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(db, "commit");
  sqlite3_close(db);
}

void MakeEmptyTarget(const std::string& path) {
  sqlite3* db = OpenDb(path);
  Exec(db, kTableDdl);
  sqlite3_close(db);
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

double Seconds(SteadyClock::time_point since) {
  return std::chrono::duration<double>(SteadyClock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    namespace fs = std::filesystem;
    const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "kestrel_bench_copy_rows";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string source = (dir / "source.db").string();
    const std::string target = (dir / "target.db").string();
    const std::string native = (dir / "native.db").string();

    std::printf("Preparing %d rows of a 10-column table...\n", rows);
    MakeSource(source, rows);
    MakeEmptyTarget(target);
    MakeEmptyTarget(native);

    VirtualTable tables;
    tables.AddFieldDef("TableName", FieldType::String, 128);
    tables.Open();
    tables.Append();
    tables.FieldByName("TableName").SetAsString("tBench");
    tables.Post();
    tables.SaveToFile((dir / "MigrateTables.vtd").string());

    auto sourceDriver = MakeOdbcDriver("Driver=SQLite3;Database=" + source);
    auto targetDriver = MakeOdbcDriver("Driver=SQLite3;Database=" + target);
    NullUi ui;
    Context ctx(ui, dir.string() + "/", "bench");
    ctx.SetDrivers({targetDriver.get(), sourceDriver.get(), nullptr});
    ctx.orasORA.Open();
    ctx.mscSQL.Open();

    auto start = SteadyClock::now();
    CopyRowsStep(ctx);
    const double stepSeconds = Seconds(start);
    ctx.mscSQL.Close();
    ctx.orasORA.Close();
    const long long copied = CountRows(target);
    for (const std::string& line : ctx.FLog.Lines()) {
      if (line.find("Start at") == std::string::npos && line.find("Finish at") == std::string::npos &&
          line.find("=====") == std::string::npos) {
        std::printf("log: %s\n", line.c_str());
      }
    }

    sqlite3* db = OpenDb(native);
    Exec(db, "attach database '" + source + "' as src");
    start = SteadyClock::now();
    Exec(db, "insert into tBench select * from src.tBench");
    const double nativeSeconds = Seconds(start);
    sqlite3_close(db);

    std::printf("Copy Rows step (ODBC, one insert per row): %lld rows in %.2f s, %.0f rows/s\n", copied,
                stepSeconds, copied / stepSeconds);
    std::printf("sqlite3 INSERT INTO ... SELECT (attached):  %lld rows in %.2f s, %.0f rows/s\n",
                CountRows(native), nativeSeconds, CountRows(native) / nativeSeconds);
    fs::remove_all(dir);
    return copied == rows ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_copy_rows: %s\n", e.what());
    return 2;
  }
}
