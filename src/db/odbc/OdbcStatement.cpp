#include "db/odbc/OdbcStatement.h"

#include "db/odbc/OdbcErrors.h"
#include "db/odbc/OdbcHandle.h"
#include "db/odbc/OdbcResult.h"

namespace kestrel::odbc {

OdbcStatement::OdbcStatement(std::shared_ptr<Session> session, std::string sql)
    : session_(std::move(session)),
      stmt_(std::make_shared<Handle>(SQL_HANDLE_STMT, session_->dbc.get())),
      sql_(std::move(sql)),
      cursorOpen_(std::make_shared<bool>(false)) {
  SQLHSTMT h = stmt_->get();
  Check(SQLPrepare(h, reinterpret_cast<SQLCHAR*>(sql_.data()), static_cast<SQLINTEGER>(sql_.size())),
        SQL_HANDLE_STMT, h, "SQLPrepare");
}

// An open result set keeps the statement handle and the session alive on its own.
OdbcStatement::~OdbcStatement() = default;

void OdbcStatement::Reset() {
  SQLHSTMT h = stmt_->get();
  *cursorOpen_ = false;
  cursorOpen_ = std::make_shared<bool>(false);
  CloseCursorAndUnbind(h);
  SQLFreeStmt(h, SQL_RESET_PARAMS);
}

SQLRETURN OdbcStatement::Run() {
  SQLHSTMT h = stmt_->get();
  params_.Bind(h);
  SQLRETURN rc = SQLExecute(h);
  if (rc == SQL_NO_DATA) return rc;  // a searched update or delete that touched no row
  if (rc == SQL_NEED_DATA) throw DatabaseError("SQLExecute asked for data at execution");
  return rc;
}

int64_t OdbcStatement::RunOne(const std::vector<Variant>& params) {
  Reset();
  params_.Build({params});
  SQLHSTMT h = stmt_->get();
  SQLRETURN rc = Run();
  if (rc == SQL_NO_DATA) return 0;
  Check(rc, SQL_HANDLE_STMT, h, "SQLExecute");
  SQLLEN count = -1;
  if (!Succeeded(SQLRowCount(h, &count))) count = -1;
  return count;
}

std::unique_ptr<ResultSet> OdbcStatement::Query(const std::vector<Variant>& params) {
  RunOne(params);
  *cursorOpen_ = true;
  return std::make_unique<OdbcResultSet>(session_, stmt_, cursorOpen_);
}

int64_t OdbcStatement::Execute(const std::vector<Variant>& params) {
  int64_t count = RunOne(params);
  SQLFreeStmt(stmt_->get(), SQL_CLOSE);
  return count;
}

bool OdbcStatement::RunArray(const std::vector<Row>& rows) {
  // Drivers differ in what a failed row does to the others (PostgreSQL's drops the whole array),
  // so the array runs in a transaction of its own that is kept only when every row went in.
  // Inside the caller's transaction there is nothing to fall back on: the rows go one by one.
  if (session_->paramArrays == 0 || rows.size() < 2 || !session_->autoCommit) return false;
  Reset();
  if (!params_.Build(rows)) return false;

  SQLHSTMT h = stmt_->get();
  SQLHDBC dbc = session_->dbc.get();
  const auto n = static_cast<SQLULEN>(rows.size());
  SQLULEN taken = 0;
  if (Succeeded(SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(n), 0)))
    SQLGetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, &taken, 0, nullptr);
  if (taken != n) {
    session_->paramArrays = 0;
    SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    return false;
  }
  std::vector<SQLUSMALLINT> status(rows.size(), SQL_PARAM_UNUSED);
  SQLULEN processed = 0;  // required by some drivers alongside the status array
  SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0);
  SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
  struct Restore {
    SQLHSTMT h;
    SQLHDBC dbc;
    bool ended = false;
    ~Restore() {
      SQLFreeStmt(h, SQL_CLOSE);
      SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
      SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
      SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
      if (!ended) SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
      SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                        SQL_IS_UINTEGER);
    }
  };
  Check(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                          SQL_IS_UINTEGER),
        SQL_HANDLE_DBC, dbc, "SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT)");
  Restore restore{h, dbc};
  SQLRETURN rc = SQL_ERROR;
  try {
    rc = Run();
  } catch (const DatabaseError&) {
    return false;  // binding refused: the rows go one by one
  }
  session_->paramArrays = 1;
  if (!Succeeded(rc)) return false;
  for (SQLUSMALLINT s : status)
    if (s != SQL_PARAM_SUCCESS && s != SQL_PARAM_SUCCESS_WITH_INFO) return false;
  SQLFreeStmt(h, SQL_CLOSE);
  restore.ended = Succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT));
  return restore.ended;
}

std::vector<std::optional<DatabaseError>> OdbcStatement::ExecuteBatch(const std::vector<Row>& rows) {
  std::vector<std::optional<DatabaseError>> out(rows.size());
  if (RunArray(rows)) return out;
  for (size_t i = 0; i < rows.size(); ++i) {
    try {
      Execute(rows[i]);
    } catch (const DatabaseError& e) {
      out[i] = e;
    }
  }
  return out;
}

}  // namespace kestrel::odbc
