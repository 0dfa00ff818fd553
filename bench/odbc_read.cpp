// Reads a whole PostgreSQL table through the ODBC driver and compares the rate with psql's own
// "\copy ... to /dev/null" of the same table, timed in the same run. bench/odbc_read.sh starts a
// server, loads the table and runs this.
//   bench_odbc_read [table] [runs]    connection from PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE;
//                                     KESTREL_BENCH_ODBC_OPTIONS: driver options of the connection string
//                                     (default: stream the result in parts of 10,000 rows, as FreeTDS
//                                     streams from SQL Server, instead of holding it whole in memory)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/odbc/OdbcDriver.h"

namespace {

std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// CPU seconds (user + system) of this process, or of its finished children.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrel;
  const std::string table = argc > 1 ? argv[1] : "bench_rows";
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string psql = Env("KESTREL_PG_BIN").empty() ? "psql" : Env("KESTREL_PG_BIN") + "/psql";
  const std::string tmpl = "Driver={PostgreSQL Unicode};Servername=" + Env("PGHOST", "127.0.0.1") +
                           ";Port=" + Env("PGPORT", "5432") +
                           ";Database=$(database);UID=$(username);PWD=$(password);BoolsAsChar=0;" +
                           Env("KESTREL_BENCH_ODBC_OPTIONS", "UseDeclareFetch=1;Fetch=10000");
  ConnectParams params;
  params.server = Env("PGHOST") + ":" + Env("PGPORT");
  params.database = Env("PGDATABASE");
  params.username = Env("PGUSER");
  params.password = Env("PGPASSWORD");
  try {
    auto conn = MakeOdbcDriver(tmpl)->Connect(params);
    double bestDriver = 1e30, bestPsql = 1e30;
    long long rows = 0;
    for (int run = 0; run < runs; ++run) {
      auto start = std::chrono::steady_clock::now();
      double cpu = CpuSeconds(RUSAGE_SELF);
      auto stmt = conn->Prepare("select * from " + table);
      auto rs = stmt->Query();
      rows = 0;
      for (Row r; rs->Next(r);) ++rows;
      rs.reset();
      double driver = Seconds(start);
      cpu = CpuSeconds(RUSAGE_SELF) - cpu;

      start = std::chrono::steady_clock::now();
      double childCpu = CpuSeconds(RUSAGE_CHILDREN);
      const std::string copy = psql + " -X -q -c \"\\copy " + table + " to /dev/null\"";
      if (std::system(copy.c_str()) != 0) {
        std::fprintf(stderr, "psql failed: %s\n", copy.c_str());
        return 1;
      }
      double copySeconds = Seconds(start);
      childCpu = CpuSeconds(RUSAGE_CHILDREN) - childCpu;
      // The client's CPU time shows the cost on the client side when other work shares the machine.
      std::printf(
          "run %d: driver %.3f s (%.0f rows/s, client CPU %.3f s), psql \\copy %.3f s (%.0f rows/s, "
          "client CPU %.3f s)\n",
          run + 1, driver, rows / driver, cpu, copySeconds, rows / copySeconds, childCpu);
      bestDriver = std::min(bestDriver, driver);
      bestPsql = std::min(bestPsql, copySeconds);
    }
    std::printf("%lld rows of %s, %zu columns, best of %d runs:\n", rows, table.c_str(),
                conn->Prepare("select * from " + table + " where 1 = 0")->Query()->Columns().size(), runs);
    std::printf("  ODBC driver : %10.0f rows/s (%.3f s)\n", rows / bestDriver, bestDriver);
    std::printf("  psql \\copy  : %10.0f rows/s (%.3f s)\n", rows / bestPsql, bestPsql);
    std::printf("  driver / psql: %.2f\n", bestPsql / bestDriver);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_odbc_read: %s\n", e.what());
    return 1;
  }
  return 0;
}
