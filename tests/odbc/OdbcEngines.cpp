#include "odbc/OdbcEngines.h"

#include <fstream>
#include <map>
#include <random>
#include <stdexcept>

#include "db/odbc/OdbcDriver.h"

namespace kestrel::test {

const PgServer& Postgres() {
  static const PgServer server = [] {
    std::ifstream in(KESTREL_PG_ENV);
    if (!in)
      throw std::runtime_error(std::string("No PostgreSQL test server: ") + KESTREL_PG_ENV +
                               " is missing (run the tests through ctest, or tests/odbc/pg_server.sh start)");
    std::map<std::string, std::string> env;
    for (std::string line; std::getline(in, line);)
      if (auto eq = line.find('='); eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
    return PgServer{env["PGHOST"], env["PGPORT"], env["PGUSER"], env["PGPASSWORD"], env["PGDATABASE"]};
  }();
  return server;
}

std::string PostgresTemplate(const PgServer& pg) {
  return "Driver={PostgreSQL Unicode};Servername=" + pg.host + ";Port=" + pg.port +
         ";Database=$(database);UID=$(username);PWD=$(password);BoolsAsChar=0";
}

ConnectParams PostgresParams(const PgServer& pg) {
  ConnectParams p;
  p.server = pg.host + ":" + pg.port;
  p.database = pg.database;
  p.username = pg.user;
  p.password = pg.password;
  p.loginTimeoutSeconds = 10;
  return p;
}

SqliteFile::SqliteFile() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("kestrel-odbc-" + std::to_string(rd()) + ".db");
}

SqliteFile::~SqliteFile() {
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

std::string SqliteFile::Template() const {
  return "Driver=SQLite3;Database=" + path_.string();
}

namespace {

class SqliteEngine : public Engine {
 public:
  std::string Name() const override { return "SQLite"; }
  std::unique_ptr<Connection> Connect() override { return MakeOdbcDriver(file_.Template())->Connect({}); }
  std::string BoolType() const override { return "bit"; }
  std::string BlobType() const override { return "blob"; }
  std::string DoubleType() const override { return "double"; }

 private:
  SqliteFile file_;
};

class PostgresEngine : public Engine {
 public:
  std::string Name() const override { return "PostgreSQL"; }
  std::unique_ptr<Connection> Connect() override {
    return MakeOdbcDriver(PostgresTemplate(Postgres()))->Connect(PostgresParams(Postgres()));
  }
  std::string BoolType() const override { return "boolean"; }
  std::string BlobType() const override { return "bytea"; }
  std::string DoubleType() const override { return "double precision"; }
};

}  // namespace

std::unique_ptr<Engine> MakeSqliteEngine() {
  return std::make_unique<SqliteEngine>();
}
std::unique_ptr<Engine> MakePostgresEngine() {
  return std::make_unique<PostgresEngine>();
}

}  // namespace kestrel::test
