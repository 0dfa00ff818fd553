#include "db/odbc/OdbcResult.h"

#include <algorithm>
#include <cstring>

#include "db/odbc/OdbcErrors.h"
#include "db/odbc/OdbcHandle.h"

namespace kestrel::odbc {

namespace {

// Bytes of bound buffers one block may take, and the most rows in a block.
constexpr size_t kBlockBytes = 1 << 20;
constexpr size_t kMaxBlockRows = 1000;
// The first piece of a value read whole: most values fit, and some drivers fill the whole
// buffer past the value on every call, so a larger one costs time on every row. A longer value
// takes its rest in one more call.
constexpr size_t kPieceBytes = 4 * 1024;

}  // namespace

OdbcResultSet::OdbcResultSet(std::shared_ptr<Session> session, std::shared_ptr<Handle> stmt,
                             std::shared_ptr<bool> open)
    : session_(std::move(session)), stmt_(std::move(stmt)), open_(std::move(open)) {
  SQLHSTMT h = stmt_->get();
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(h, &count), SQL_HANDLE_STMT, h, "SQLNumResultCols");
  bool anyLong = false;
  for (SQLUSMALLINT c = 1; c <= count; ++c) {
    std::vector<SQLCHAR> name(256);
    SQLSMALLINT nameLen = 0, sqlType = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    auto describe = [&] {
      return SQLDescribeCol(h, c, name.data(), static_cast<SQLSMALLINT>(name.size()), &nameLen, &sqlType,
                            &size, &digits, &nullable);
    };
    SQLRETURN rc = describe();
    if (Succeeded(rc) && nameLen >= static_cast<SQLSMALLINT>(name.size())) {
      name.resize(static_cast<size_t>(nameLen) + 1);
      rc = describe();
    }
    Check(rc, SQL_HANDLE_STMT, h, "SQLDescribeCol");
    plans_.push_back(PlanColumn(reinterpret_cast<char*>(name.data()), sqlType, size, digits));
    ColumnPlan& plan = plans_.back();
    // Without a way to read a value of a block again, a size that does not hold cannot be bound.
    if ((plan.form == CForm::Text || plan.form == CForm::Binary) && !session_->declaredSizesHold &&
        !session_->getDataInBlocks)
      plan.isLong = true;
    columns_.push_back(plans_.back().info);
    anyLong = anyLong || plans_.back().isLong;
  }
  done_ = count == 0;  // a statement that returns no rows (an insert run as a query)
  if (anyLong || count == 0) return;

  // Every column has a known width: bind them all and fetch blocks of rows.
  size_t rowBytes = 0;
  for (const ColumnPlan& p : plans_) rowBytes += static_cast<size_t>(p.width) + sizeof(SQLLEN);
  auto rows = static_cast<SQLULEN>(std::clamp<size_t>(kBlockBytes / rowBytes, 1, kMaxBlockRows));
  if (!Succeeded(
          SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)))
    return;
  if (!Succeeded(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0))) return;
  SQLULEN taken = 0;
  if (!Succeeded(SQLGetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr)) || taken == 0) taken = 1;
  rowStatus_.assign(taken, SQL_ROW_NOROW);
  Check(SQLSetStmtAttr(h, SQL_ATTR_ROW_STATUS_PTR, rowStatus_.data(), 0), SQL_HANDLE_STMT, h,
        "SQLSetStmtAttr");
  Check(SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0), SQL_HANDLE_STMT, h, "SQLSetStmtAttr");
  bound_.resize(plans_.size());
  for (size_t c = 0; c < plans_.size(); ++c) {
    const ColumnPlan& p = plans_[c];
    bound_[c].data.assign(static_cast<size_t>(p.width) * taken, 0);
    bound_[c].indicators.assign(taken, 0);
    Check(SQLBindCol(h, static_cast<SQLUSMALLINT>(c + 1), CTypeOf(p.form), bound_[c].data.data(), p.width,
                     bound_[c].indicators.data()),
          SQL_HANDLE_STMT, h, "SQLBindCol");
  }
  blocks_ = true;
}

OdbcResultSet::~OdbcResultSet() {
  if (!*open_) return;
  *open_ = false;
  CloseCursorAndUnbind(stmt_->get());
}

bool OdbcResultSet::FetchBlock() {
  SQLHSTMT h = stmt_->get();
  fetched_ = 0;
  next_ = 0;
  SQLRETURN rc = SQLFetch(h);
  if (rc == SQL_NO_DATA) return false;
  Check(rc, SQL_HANDLE_STMT, h, "SQLFetch");
  if (!blocks_) fetched_ = 1;
  return fetched_ > 0;
}

bool OdbcResultSet::Next(Row& row) {
  if (!*open_) throw std::logic_error("The result set was closed by a later run of its statement");
  if (done_) return false;
  if (next_ >= fetched_ && !FetchBlock()) {
    done_ = true;
    return false;
  }
  const size_t r = next_++;
  if (blocks_ && rowStatus_[r] == SQL_ROW_ERROR) {
    SQLHSTMT h = stmt_->get();
    throw Diagnostics(SQL_HANDLE_STMT, h, "Row " + std::to_string(r + 1) + " of the block could not be read",
                      static_cast<SQLLEN>(r + 1));
  }
  row.resize(plans_.size());
  for (size_t c = 0; c < plans_.size(); ++c) row[c] = blocks_ ? BoundValue(c, r) : ReadWhole(c);
  return true;
}

Variant OdbcResultSet::BoundValue(size_t col, size_t row) {
  const ColumnPlan& p = plans_[col];
  const SQLLEN ind = bound_[col].indicators[row];
  if (ind == SQL_NULL_DATA) return Variant();
  const char* data = bound_[col].data.data() + row * static_cast<size_t>(p.width);
  if (p.form != CForm::Text && p.form != CForm::Binary) return FixedValue(p, data);
  const SQLLEN room = p.form == CForm::Text ? p.width - 1 : p.width;
  if (ind != SQL_NO_TOTAL && ind <= room) return TextValue(p, std::string(data, static_cast<size_t>(ind)));

  // Longer than the driver declared (SQLite does not hold varchar(n) to n, nor PostgreSQL an
  // unbounded varchar to the size its driver reports): read this value again whole.
  SQLHSTMT h = stmt_->get();
  SQLRETURN rc = SQLSetPos(h, static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE);
  if (!Succeeded(rc) || !session_->getDataInBlocks) {
    DatabaseError why = Diagnostics(SQL_HANDLE_STMT, h, "the driver cannot read it again");
    throw DatabaseError("A value of column " + p.info.name + " is longer than its declared size " +
                            std::to_string(p.info.size) + " and could not be read whole: " + why.what(),
                        0, "01004");
  }
  return ReadWhole(col);
}

Variant OdbcResultSet::ReadWhole(size_t col) {
  const ColumnPlan& p = plans_[col];
  SQLHSTMT h = stmt_->get();
  const auto column = static_cast<SQLUSMALLINT>(col + 1);
  if (p.form != CForm::Text && p.form != CForm::Binary) {
    alignas(8) char buf[sizeof(SQL_TIMESTAMP_STRUCT) + 8] = {};
    SQLLEN ind = 0;
    Check(SQLGetData(h, column, CTypeOf(p.form), buf, sizeof buf, &ind), SQL_HANDLE_STMT, h, "SQLGetData");
    if (ind == SQL_NULL_DATA) return Variant();
    return FixedValue(p, buf);
  }
  const bool text = p.form == CForm::Text;
  if (piece_.size() < kPieceBytes) piece_.resize(kPieceBytes);
  PieceJoiner value(text);
  for (;;) {
    SQLLEN ind = 0;
    SQLRETURN rc =
        SQLGetData(h, column, CTypeOf(p.form), piece_.data(), static_cast<SQLLEN>(piece_.size()), &ind);
    if (rc == SQL_NO_DATA) break;  // every piece has been read
    Check(rc, SQL_HANDLE_STMT, h, "SQLGetData");
    if (ind == SQL_NULL_DATA) return Variant();
    const size_t room = text ? piece_.size() - 1 : piece_.size();
    const bool more = rc != SQL_SUCCESS && (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room);
    value.Add(piece_.data(), room, ind, more);
    if (!more) break;
    if (ind != SQL_NO_TOTAL) {
      // Take the rest in one more call.
      size_t rest = static_cast<size_t>(ind) - room + 1;
      if (rest > piece_.size()) piece_.resize(rest + 8);
    }
  }
  return TextValue(p, value.Take());
}

}  // namespace kestrel::odbc
