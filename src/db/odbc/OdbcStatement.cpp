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
  params_.Build({&params}, declared_);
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

void OdbcStatement::SetParamTypes(const std::vector<ColumnInfo>& columns) {
  declared_.clear();
  for (const ColumnInfo& c : columns) {
    switch (c.type) {
      case FieldType::SmallInt:
      case FieldType::Integer:
      case FieldType::LargeInt:
        declared_.push_back(Variant::Kind::Integer);
        break;
      case FieldType::Decimal:
        declared_.push_back(Variant::Kind::Decimal);
        break;
      case FieldType::Float:
        declared_.push_back(Variant::Kind::Float);
        break;
      case FieldType::String:
      case FieldType::FixedChar:
      case FieldType::Memo:
        declared_.push_back(Variant::Kind::Text);
        break;
      case FieldType::DateTime:
        declared_.push_back(Variant::Kind::DateTime);
        break;
      case FieldType::Boolean:
        declared_.push_back(Variant::Kind::Boolean);
        break;
      case FieldType::Blob:
        declared_.push_back(Variant::Kind::Bytes);
        break;
      default:
        declared_.push_back(Variant::Kind::Null);
        break;
    }
  }
}

}  // namespace kestrel::odbc
