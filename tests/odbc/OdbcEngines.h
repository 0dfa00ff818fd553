#pragma once
// The real engines the ODBC driver is tested on: SQLite through its ODBC driver (a file per test)
// and the PostgreSQL server that pg_server.sh starts for the test run (CTest fixture).

#include <filesystem>
#include <memory>
#include <string>

#include "db/Driver.h"

namespace kestrel::test {

struct PgServer {
  std::string host, port, user, password, database;
};

// The running test server, read from the file pg_server.sh wrote. Throws std::runtime_error
// when there is none (the test run must start it; these tests are never skipped).
const PgServer& Postgres();

// Template and parameters that reach the test server as `user`/`password`.
std::string PostgresTemplate(const PgServer& pg);
ConnectParams PostgresParams(const PgServer& pg);

// A fresh SQLite database file, removed with the object.
class SqliteFile {
 public:
  SqliteFile();
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string Template() const;  // "Driver=SQLite3;Database=<path>"

 private:
  std::filesystem::path path_;
};

// An open connection to one engine, plus what differs between the engines' SQL.
class Engine {
 public:
  virtual ~Engine() = default;
  virtual std::string Name() const = 0;
  virtual std::unique_ptr<Connection> Connect() = 0;
  // Column types used in the tests' CREATE TABLE statements.
  virtual std::string BoolType() const = 0;
  virtual std::string BlobType() const = 0;
  virtual std::string DoubleType() const = 0;
  // Drops `table` when it exists.
  void Drop(Connection& c, const std::string& table) { c.Execute("drop table if exists " + table); }
};

std::unique_ptr<Engine> MakeSqliteEngine();
std::unique_ptr<Engine> MakePostgresEngine();

}  // namespace kestrel::test
