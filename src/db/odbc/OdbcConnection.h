#pragma once
// An open ODBC connection.

#include <memory>
#include <string>

#include "db/Driver.h"
#include "db/odbc/OdbcHandle.h"

namespace kestrel::odbc {

// What the connection's statements share. Statements keep it alive, so the connection handle
// outlives every statement handle.
struct Session {
  Handle env;
  Handle dbc;
  bool getDataInBlocks = false;  // SQLGetData works on a bound row of a block (SQL_GD_BLOCK)
  // SQLite keeps no varchar(n) to n: a bound buffer of the declared size may be too short.
  bool declaredSizesHold = true;
  int paramArrays = -1;  // the driver takes SQL_ATTR_PARAMSET_SIZE > 1: -1 not yet known
  int savepoints = -1;   // the server takes savepoints inside a transaction: -1 not yet known
  bool autoCommit = true;
  std::string dbms;  // SQL_DBMS_NAME
  // SQLite's driver gives every byte string of a parameter array the length of the first one, so
  // an array there carries byte strings of one length only.
  bool arrayBinaryLengthsHold = true;
};

// Runs `sql` on a statement handle of its own, draining every result. Throws DatabaseError.
void ExecDirect(const Session& session, const std::string& sql);

class OdbcConnection : public Connection {
 public:
  // Logs on by `connectionString`. `target` names the server in messages. On SQL Server the session
  // is told to return long values whole. Throws DatabaseError.
  static std::unique_ptr<OdbcConnection> Open(const std::string& connectionString, const std::string& target,
                                              int loginTimeoutSeconds);

  std::unique_ptr<Statement> Prepare(const std::string& sql) override;
  void Execute(const std::string& sql) override;
  void SetAutoCommit(bool on) override;
  void Commit() override;
  void Rollback() override;
  std::string ParamMarker(int) const override { return "?"; }

 private:
  explicit OdbcConnection(std::shared_ptr<Session> session) : session_(std::move(session)) {}
  void EndTransaction(SQLSMALLINT completion, const char* what);

  std::shared_ptr<Session> session_;
};

}  // namespace kestrel::odbc
