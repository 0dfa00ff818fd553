#include "db/odbc/OdbcConnection.h"

#include <vector>

#include "db/odbc/OdbcErrors.h"
#include "db/odbc/OdbcStatement.h"

namespace kestrel::odbc {

namespace {

std::string InfoText(SQLHDBC dbc, SQLUSMALLINT what) {
  std::vector<char> buf(256);
  SQLSMALLINT len = 0;
  if (!Succeeded(SQLGetInfo(dbc, what, buf.data(), static_cast<SQLSMALLINT>(buf.size()), &len))) return {};
  return std::string(buf.data());
}

}  // namespace

void ExecDirect(const Session& session, const std::string& sql) {
  Handle stmt(SQL_HANDLE_STMT, session.dbc.get());
  SQLRETURN rc =
      SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  if (rc == SQL_NO_DATA) return;
  Check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLExecDirect");
  // Drain every result so errors raised by later parts of the batch surface here too.
  while (Succeeded(rc = SQLMoreResults(stmt.get()))) {
  }
  if (rc != SQL_NO_DATA) Check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLMoreResults");
}

std::unique_ptr<OdbcConnection> OdbcConnection::Open(const std::string& connectionString,
                                                     const std::string& target, int loginTimeoutSeconds) {
  auto session = std::make_shared<Session>();
  session->env = Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
  Check(
      SQLSetEnvAttr(session->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
      SQL_HANDLE_ENV, session->env.get(), "SQLSetEnvAttr");
  session->dbc = Handle(SQL_HANDLE_DBC, session->env.get());
  SQLHDBC dbc = session->dbc.get();
  if (loginTimeoutSeconds > 0) {
    auto seconds = static_cast<SQLULEN>(loginTimeoutSeconds);
    Check(SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds),
                            SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc, "SQLSetConnectAttr(SQL_ATTR_LOGIN_TIMEOUT)");
  }
  SQLSMALLINT outLen = 0;
  SQLRETURN rc =
      SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())),
                       SQL_NTS, nullptr, 0, &outLen, SQL_DRIVER_NOPROMPT);
  if (!Succeeded(rc)) {
    DatabaseError e = Diagnostics(SQL_HANDLE_DBC, dbc, "The ODBC driver refused the connection");
    // A refused log-on keeps the server's words alone; anything else says which server failed.
    bool refusedLogOn = e.SqlState().rfind("28", 0) == 0;
    std::string text = e.what();
    if (refusedLogOn || target.empty() || text.find(target) != std::string::npos) throw e;
    throw DatabaseError("Cannot connect to " + target + ": " + text, e.NativeCode(), e.SqlState());
  }
  session->dbc.MarkConnected();

  SQLUINTEGER getData = 0;
  if (Succeeded(SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr)))
    session->getDataInBlocks = (getData & SQL_GD_BLOCK) && (getData & SQL_GD_BOUND);
  session->dbms = InfoText(dbc, SQL_DBMS_NAME);
  const std::string& dbms = session->dbms;
  session->declaredSizesHold = dbms != "SQLite";
  session->arrayBinaryLengthsHold = dbms != "SQLite";
  // SQL Server cuts text and image values at its TEXTSIZE, which FreeTDS sets low.
  if (dbms.find("SQL Server") != std::string::npos) ExecDirect(*session, "SET TEXTSIZE 2147483647");
  return std::unique_ptr<OdbcConnection>(new OdbcConnection(std::move(session)));
}

std::unique_ptr<Statement> OdbcConnection::Prepare(const std::string& sql) {
  return std::make_unique<OdbcStatement>(session_, sql);
}

void OdbcConnection::Execute(const std::string& sql) {
  ExecDirect(*session_, sql);
}

void OdbcConnection::SetAutoCommit(bool on) {
  SQLHDBC dbc = session_->dbc.get();
  auto value = static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
  Check(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER),
        SQL_HANDLE_DBC, dbc, "SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT)");
  session_->autoCommit = on;
}

void OdbcConnection::EndTransaction(SQLSMALLINT completion, const char* what) {
  SQLHDBC dbc = session_->dbc.get();
  Check(SQLEndTran(SQL_HANDLE_DBC, dbc, completion), SQL_HANDLE_DBC, dbc, what);
}

void OdbcConnection::Commit() {
  EndTransaction(SQL_COMMIT, "Commit");
}
void OdbcConnection::Rollback() {
  EndTransaction(SQL_ROLLBACK, "Rollback");
}

}  // namespace kestrel::odbc
