#pragma once
// The one driver interface. A driver speaks to one kind of server (ODBC for SQL Server,
// OCI for Oracle, the in-process test double); the components of the wizard are built on it.
// All calls come from one thread, but for Connect, which may run on a worker thread while the
// window waits for it (LogOnRunner); the connection it returns is used from the window's thread.
// Every failure of the server or its client library throws DatabaseError carrying the server's
// native code and message.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/Errors.h"
#include "db/Value.h"

namespace kestrel {

struct ColumnInfo {
  std::string name;  // as the server reports it
  FieldType type = FieldType::Unknown;
  int size = 0;       // characters or bytes for text and binary; 0 when unknown or unbounded
  int precision = 0;  // decimal digits for numbers
  int scale = 0;
};

// Columns whose values bind as long data (CLOB, LONG, BLOB, LONG RAW: a memo, or binary without
// a size): Oracle wants such binds after all others in a statement.
inline bool IsLongColumn(const ColumnInfo& c) {
  return c.type == FieldType::Memo || (c.type == FieldType::Blob && c.size == 0);
}

using Row = std::vector<Variant>;

// A forward-only cursor over a query result.
class ResultSet {
 public:
  virtual ~ResultSet() = default;
  virtual const std::vector<ColumnInfo>& Columns() const = 0;
  // Fills `row` with the next row (one Variant per column, values whole: long texts and BLOBs are
  // never cut) and returns true; returns false after the last row.
  virtual bool Next(Row& row) = 0;
};

// A prepared statement with positional parameters (markers from Connection::ParamMarker).
class Statement {
 public:
  virtual ~Statement() = default;
  // Runs a query with one set of parameters. The result set may stay valid only until the
  // statement runs again or is destroyed.
  virtual std::unique_ptr<ResultSet> Query(const std::vector<Variant>& params = {}) = 0;
  // Runs a statement with one set of parameters; returns the rows affected (-1 when unknown).
  virtual int64_t Execute(const std::vector<Variant>& params = {}) = 0;
  // Runs the statement once per row of parameters, as one array operation where the driver can.
  // Returns one entry per row: empty for a row that went in, the error for a row that failed.
  // Rows that fail do not stop the others.
  virtual std::vector<std::optional<DatabaseError>> ExecuteBatch(const std::vector<Row>& rows) = 0;
  // Declares the target column of each parameter, in marker order (from a describe of the table
  // written to), so a driver can fix each parameter's bind type and width once instead of taking
  // it from each value; NULLs then bind with the column's own type. Optional: a driver may ignore
  // it, and values of other types must still be accepted (converted or refused per row).
  virtual void SetParamTypes(const std::vector<ColumnInfo>& /*columns*/) {}
  // Rows a query should bring per round trip, for a read of a whole table; a driver may ignore it.
  virtual void SetFetchRows(int /*rows*/) {}
};

class Connection {
 public:
  virtual ~Connection() = default;
  virtual std::unique_ptr<Statement> Prepare(const std::string& sql) = 0;
  // Runs a statement without parameters (DDL, DML, PL/SQL blocks). A PL/SQL unit that the server
  // creates with compilation errors throws.
  virtual void Execute(const std::string& sql) { Prepare(sql)->Execute(); }
  // Autocommit is on after connecting.
  virtual void SetAutoCommit(bool on) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Text of the marker of parameter `index` (0-based): "?" for ODBC, ":1", ":2" ... for OCI.
  virtual std::string ParamMarker(int index) const = 0;
  // Warnings the log-on found for the run log (a database character set that cannot hold every
  // character, say), one line each; empty by default.
  virtual std::vector<std::string> Notices() const { return {}; }
};

enum class ConnectMode { Normal, SysDba };

struct ConnectParams {
  std::string server;    // SQL Server: host[,port] or host\instance; Oracle: host:port:SID
  std::string database;  // SQL Server only
  std::string username;
  std::string password;
  ConnectMode mode = ConnectMode::Normal;  // Oracle only
  int loginTimeoutSeconds = 0;             // 0: the driver's default
};

class Driver {
 public:
  virtual ~Driver() = default;
  // Opens a session. Throws DatabaseError with the server's message on a refused log-on, and a
  // DatabaseError or std::runtime_error naming the server when it cannot be reached.
  virtual std::unique_ptr<Connection> Connect(const ConnectParams& params) = 0;
};

// How a component waits for its log-on: runs `logOn` (which calls Driver::Connect for `server`)
// and returns its connection or throws its error. Unset, the log-on runs in place.
using LogOn = std::function<std::unique_ptr<Connection>()>;
using LogOnRunner = std::function<std::unique_ptr<Connection>(const std::string& server, LogOn logOn)>;

}  // namespace kestrel
