#pragma once
// FakeOracle and FakeSqlServer: in-process database servers for the tests, behind the one Driver
// interface. Each holds a private in-memory SQLite database, records everything it receives and
// fails what a test tells it to.
//
//   FakeOracle ora;                                   // ctx.SetDrivers({&ora, ...}) or TestContext
//   ora.Sql("create table tRX_User (acUser varchar2(30), anNo number(10))");  // set up, not logged
//   ora.FailWhen("CREATE USER B", "ORA-01920: user name 'B' conflicts with another user", 1920);
//   ora.FailWhenParam("bad value", "ORA-12899: value too large for column", 12899);   // a post
//   ora.RefuseLogin("secret");                        // "ORA-01017: invalid username/password..."
//   ora.FailWhen("commit", "ORA-02091: transaction rolled back");   // a refused commit
//   ... run the step ...
//   EXPECT_THAT(ora.Statements(), ElementsAre("delete from tRX_User", ...));
//   EXPECT_EQ(ora.Rows("select acUser from tRX_User"), (std::vector<Row>{{"A"}, {"B"}}));
//
// What runs where. A statement whose first word(s), after blanks and comments, are SELECT, WITH,
// INSERT, UPDATE, DELETE, CREATE TABLE or DROP TABLE runs on SQLite (Oracle's "DROP TABLE x
// CASCADE CONSTRAINTS"/"PURGE" tails are dropped first). Every other statement (PL/SQL blocks,
// ALTER SESSION, GRANT, CREATE USER, CREATE INDEX, ALTER TABLE ...) is only recorded and succeeds,
// with three emulations on FakeOracle: CREATE USER x adds X to the table all_users (an existing
// name fails with ORA-01920), DROP USER x removes it, and a block holding
// "EXECUTE IMMEDIATE 'DROP TABLE x'" drops table x when it exists. FakeOracle also has the tables
// dual and all_constraints (empty, for keys a test plants), the function NVL, and SYS_CONTEXT, which
// names the current schema kFakeSchema whatever the session set. Hooks (OnStatement) and canned answers
// (Answer) cover the rest. SQLite's "no such table" and unique/not-null failures come back in the server's
// own words
// ("ORA-00942: table or view does not exist" / "Invalid object name 'x'.").
//
// Parameters: FakeOracle uses the markers ":1", ":2" ..., FakeSqlServer "?". ROWID: SQLite's rowid
// stands in, so "select T.*,T.RowID from X T" and "update X set A = :1 where rowid = :2" work.
// A query's rows are read whole when it runs (so a test may drop or change a table while a query
// on it is open). Transactions: autocommit after connecting; SetAutoCommit(false) opens a SQLite transaction
// that Commit ends, one transaction for the whole server. Connections may be used from several
// threads (each call is serialised); the server must outlive its connections.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/Driver.h"

struct sqlite3;

namespace kestrel {

// A column of a table literal: a name, optionally a type and size. Without a type the type is
// taken from the first non-NULL value (integer, text, float, decimal, date, bytes, boolean).
struct FakeColumn {
  FakeColumn(const char* name) : name(name) {}  // NOLINT: implicit, so {"A", "B"} reads as names
  FakeColumn(std::string name, FieldType type = FieldType::Unknown, int size = 0)
      : name(std::move(name)), type(type), size(size) {}
  std::string name;
  FieldType type = FieldType::Unknown;
  int size = 0;
};

// A small table: {{"TableName", {"ZapSt", FieldType::SmallInt}}, {{"tA", 1}, {"tA", 2}}}.
struct FakeTable {
  std::vector<FakeColumn> columns;
  std::vector<Row> rows;
  // Column definitions with the types filled in.
  std::vector<ColumnInfo> Infos() const;
};

// One thing a server received.
struct FakeCall {
  enum class Kind { Connect, Disconnect, Execute, Query, Commit, Rollback, AutoCommit };
  Kind kind = Kind::Execute;
  std::string sql;                   // Execute, Query
  std::vector<Variant> params;       // Execute, Query
  ConnectParams connect;             // Connect
  bool on = false;                   // AutoCommit
  std::optional<std::string> error;  // set when the call failed, with the message
};

// A failure rule; see FailWhen. Times(n) limits it to its next n matches.
struct FakeFault {
  std::function<bool(const std::string& sql, const std::vector<Variant>& params)> matches;
  std::string message;
  int code = 0;
  int remaining = -1;  // -1: always
  FakeFault& Times(int n) {
    remaining = n;
    return *this;
  }
  FakeFault& Once() { return Times(1); }
};

enum class FakeFlavor { Oracle, SqlServer };

// The current schema as FakeOracle's SYS_CONTEXT names it.
inline constexpr const char* kFakeSchema = "TESSARON";

class FakeServer : public Driver {
 public:
  explicit FakeServer(FakeFlavor flavor);
  ~FakeServer() override;
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  std::unique_ptr<Connection> Connect(const ConnectParams& params) override;
  FakeFlavor Flavor() const { return flavor_; }

  // --- What it received, in order ---
  // Texts of every statement and query run (failed ones included), with their parameters in Calls().
  std::vector<std::string> Statements() const;
  // Statements() whose text contains `part` (ASCII letter case ignored).
  std::vector<std::string> StatementsContaining(const std::string& part) const;
  bool Received(const std::string& part) const { return !StatementsContaining(part).empty(); }
  const std::vector<FakeCall>& Calls() const { return calls_; }
  // The statement and query calls only (with parameters and errors).
  std::vector<FakeCall> Executions() const;
  // Every connect attempt, refused ones included.
  std::vector<ConnectParams> ConnectAttempts() const;
  int Commits() const;
  int Rollbacks() const;
  int OpenConnections() const { return openConnections_; }
  bool InTransaction() const { return inTransaction_; }
  void ClearCalls() { calls_.clear(); }

  // --- Faults ---
  // Statements whose text contains `part` (ASCII letter case ignored) fail with DatabaseError(message, code).
  FakeFault& FailWhen(const std::string& part, const std::string& message, int code = 0);
  // Statements run with a parameter equal to `value` fail (a chosen row's post, say).
  FakeFault& FailWhenParam(const Variant& value, const std::string& message, int code = 0);
  FakeFault& FailIf(std::function<bool(const std::string& sql, const std::vector<Variant>& params)> matches,
                    const std::string& message, int code = 0);
  // Queries whose text contains `part` return their first `rows` rows, then fail on fetching the
  // next one with DatabaseError(message, code): a source that breaks off half-way.
  // `first` runs just before the failure: what happened while the fetch waited (a stop signal).
  void FailFetchAfter(const std::string& part, int rows, const std::string& message, int code = 0,
                      std::function<void()> first = {});
  // The next array (Statement::ExecuteBatch) of a statement whose text contains `part` runs its
  // first `rows` rows and then fails as a whole with DatabaseError(message, code), telling
  // nothing of its rows: a driver that lost track of its array.
  void FailBatchAfter(const std::string& part, size_t rows, const std::string& message, int code = 0);
  // Log-ons with this password are refused; message "" gives the server's usual text
  // ("ORA-01017: invalid username/password; logon denied" / "Login failed for user '<user>'.").
  void RefuseLogin(const std::string& password, const std::string& message = {}, int code = 0);
  // Every log-on fails as if the server could not be reached (message "" gives a usual text).
  void Unreachable(const std::string& message = {}, int code = 0);
  void Reachable() { unreachable_.reset(); }

  // --- Answers and hooks ---
  // Runs when a connection logs off (its destruction), before anything is recorded: a log-off
  // that blocks, say.
  std::function<void()> OnDisconnect;
  // Queries whose text contains `part` (ASCII letter case ignored) answer `table` instead of SQLite.
  void Answer(const std::string& part, FakeTable table);
  void Answer(const std::string& part, std::function<FakeTable(const std::string& sql)> answer);
  // Runs `hook` on every received statement containing `part`, before it runs; the hook may call
  // Sql() or throw DatabaseError to fail the statement.
  void OnStatement(const std::string& part, std::function<void(const std::string& sql)> hook);

  // --- Direct access to the database (not recorded, no faults) ---
  // Runs SQLite statements (several separated by ";"); throws std::runtime_error on an error.
  void Sql(const std::string& sql);
  // Creates table `name` with the literal's columns (types from the literal) and inserts its rows.
  void CreateTable(const std::string& name, const FakeTable& table);
  // Inserts rows into an existing table, columns by the literal's names.
  void Insert(const std::string& name, const FakeTable& table);
  // The rows of a SQLite query, values typed as the driver would return them.
  std::vector<Row> Rows(const std::string& query);
  FakeTable Select(const std::string& query);
  int64_t Count(const std::string& table);

  // --- Used by the fake connections ---
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class FakeConnection;
  friend class FakeStatement;
  mutable std::recursive_mutex mutex_;
  FakeFlavor flavor_;
  std::unique_ptr<Impl> impl_;
  std::vector<FakeCall> calls_;
  std::deque<FakeFault> faults_;
  struct Refusal {
    std::string password, message;
    int code;
  };
  std::vector<Refusal> refusals_;
  std::optional<Refusal> unreachable_;
  int openConnections_ = 0;
  bool inTransaction_ = false;
  // Cleared when the server goes, so a connection left over does nothing when it is destroyed.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class FakeOracle : public FakeServer {
 public:
  FakeOracle() : FakeServer(FakeFlavor::Oracle) {}
  // Adds a user as if it existed already (all_users).
  void AddUser(const std::string& name);
  bool UserExists(const std::string& name);
  // Answers the tablespace list query (columns TABLESPACE, FREEMB) with these rows.
  void SetTablespaces(const std::vector<std::pair<std::string, double>>& tablespaces);
};

class FakeSqlServer : public FakeServer {
 public:
  FakeSqlServer() : FakeServer(FakeFlavor::SqlServer) {}
};

}  // namespace kestrel
