// ExecuteBatch: rows go as parameter arrays, one execute per part, and every row is accounted for.
//
// Drivers differ in what a failed row does to an array: SQLite's stops at it and keeps the rows
// before it (it writes no row status, only how many rows it processed); PostgreSQL's fails the
// whole array and marks every row as failed; SQL Server's drivers go on and mark each row. None of
// these can be trusted to say which rows went in, so an array runs behind a checkpoint (its own
// transaction in autocommit mode, a savepoint inside the caller's transaction) and is kept only when
// every row went in. Otherwise it is undone and its rows run again in smaller parts: split at the
// row the driver names (by its status, or by the count of rows processed before it), or in halves
// when it names none. A part of one row runs alone, so its error is the server's own message for
// that row. Where the driver takes the first row's length for every byte string of an array
// (SQLite's), a byte string of another length starts a new part.

#include <limits>
#include <optional>

#include "db/odbc/OdbcErrors.h"
#include "db/odbc/OdbcHandle.h"
#include "db/odbc/OdbcStatement.h"

namespace kestrel::odbc {

namespace {

// Bytes of laid-out parameter values of one array, and its most rows. A row whose values alone are
// larger (a multi-megabyte memo) goes in a part of its own, whole.
constexpr size_t kPartBytes = 8u << 20;
constexpr size_t kPartRows = 5000;
constexpr SQLUSMALLINT kUnwritten = 0xFFFF;

// A point to which the session's work can go back.
class Checkpoint {
 public:
  explicit Checkpoint(Session& session) : s_(session) {}
  ~Checkpoint() {
    try {
      if (open_) Undo();
    } catch (const std::exception&) {  // already leaving by an error
    }
  }
  Checkpoint(const Checkpoint&) = delete;
  Checkpoint& operator=(const Checkpoint&) = delete;

  // False, with nothing begun, when the server takes no savepoints (remembered for the session).
  bool Begin() {
    if (s_.autoCommit) {
      SetAutoCommit(false);
    } else {
      if (s_.savepoints == 0) return false;
      try {
        ExecDirect(s_, SqlServer() ? "SAVE TRANSACTION kestrel_batch" : "SAVEPOINT kestrel_batch");
      } catch (const DatabaseError&) {
        s_.savepoints = 0;
        return false;
      }
      s_.savepoints = 1;
    }
    open_ = true;
    return true;
  }

  // Keeps the work since Begin; false (nothing kept) when the commit fails.
  bool Keep() {
    open_ = false;
    if (s_.autoCommit) {
      bool committed = Succeeded(SQLEndTran(SQL_HANDLE_DBC, s_.dbc.get(), SQL_COMMIT));
      if (!committed) SQLEndTran(SQL_HANDLE_DBC, s_.dbc.get(), SQL_ROLLBACK);
      SetAutoCommit(true);
      return committed;
    }
    if (!SqlServer()) ExecDirect(s_, "RELEASE SAVEPOINT kestrel_batch");
    return true;
  }

  void Undo() {
    open_ = false;
    if (s_.autoCommit) {
      SQLEndTran(SQL_HANDLE_DBC, s_.dbc.get(), SQL_ROLLBACK);
      SetAutoCommit(true);
      return;
    }
    if (SqlServer()) {
      ExecDirect(s_, "ROLLBACK TRANSACTION kestrel_batch");
    } else {
      ExecDirect(s_, "ROLLBACK TO SAVEPOINT kestrel_batch");
      ExecDirect(s_, "RELEASE SAVEPOINT kestrel_batch");
    }
  }

 private:
  bool SqlServer() const { return s_.dbms.find("SQL Server") != std::string::npos; }
  void SetAutoCommit(bool on) {
    SQLHDBC dbc = s_.dbc.get();
    auto value = static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
    Check(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc, "SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT)");
  }

  Session& s_;
  bool open_ = false;
};

}  // namespace

struct OdbcStatement::ArrayResult {
  bool allIn = false;
  bool noArrays = false;            // the driver takes no arrays: nothing ran
  std::optional<size_t> failedRow;  // offset in the part of the first row the driver names as failed
};

size_t OdbcStatement::ParamCount(size_t fallback) {
  SQLSMALLINT n = 0;
  if (Succeeded(SQLNumParams(stmt_->get(), &n)) && n > 0) return static_cast<size_t>(n);
  return fallback;
}

void OdbcStatement::RunSingle(const Row& row, std::optional<DatabaseError>& error) {
  try {
    Execute(row);
  } catch (const DatabaseError& e) {
    error = e;
  } catch (const std::exception& e) {
    error = DatabaseError(e.what());
  }
}

OdbcStatement::ArrayResult OdbcStatement::RunArray(const std::vector<Row>& rows,
                                                   const std::vector<size_t>& order, size_t a, size_t b) {
  ArrayResult result;
  Reset();
  std::vector<const Row*> part;
  for (size_t k = a; k < b; ++k) part.push_back(&rows[order[k]]);
  try {
    if (!params_.Build(part, declared_)) return result;
  } catch (const std::exception&) {
    return result;
  }
  SQLHSTMT h = stmt_->get();
  const auto n = static_cast<SQLULEN>(part.size());
  // Written by the driver while it runs; the statement forgets them (Restore) before they go.
  std::vector<SQLUSMALLINT> status(part.size(), kUnwritten);
  SQLULEN processed = std::numeric_limits<SQLULEN>::max();
  SQLULEN taken = 0;
  if (Succeeded(SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(n), 0)))
    SQLGetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, &taken, 0, nullptr);
  struct Restore {
    SQLHSTMT h;
    ~Restore() {
      SQLFreeStmt(h, SQL_CLOSE);
      SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
      SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
      SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    }
  } restore{h};
  if (taken != n) {
    session_->paramArrays = 0;
    result.noArrays = true;
    return result;
  }
  SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0);
  SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
  SQLRETURN rc = SQL_ERROR;
  try {
    rc = Run();
  } catch (const DatabaseError&) {
    return result;  // binding refused: the rows go in smaller parts
  }
  session_->paramArrays = 1;

  bool anyIn = false, anyOut = false;
  for (size_t i = 0; i < status.size(); ++i) {
    switch (status[i]) {
      case SQL_PARAM_SUCCESS:
      case SQL_PARAM_SUCCESS_WITH_INFO:
        anyIn = true;
        break;
      case kUnwritten:
        break;
      default:  // failed, unused, or no diagnostics for it
        if (!anyOut && status[i] == SQL_PARAM_ERROR) result.failedRow = i;
        anyOut = true;
        break;
    }
  }
  result.allIn = (Succeeded(rc) || rc == SQL_NO_DATA) && !anyOut;
  if (result.allIn) return result;
  // A status naming one row is worth something only beside rows marked as gone in; otherwise take
  // the count of rows processed before the failure, when the driver kept one short of the whole.
  if (!anyIn) result.failedRow.reset();
  if (!result.failedRow && processed < n) result.failedRow = static_cast<size_t>(processed);
  return result;
}

void OdbcStatement::RunPart(const std::vector<Row>& rows, const std::vector<size_t>& order, size_t a,
                            size_t b, std::vector<std::optional<DatabaseError>>& out, bool useHints) {
  if (a >= b) return;
  auto oneByOne = [&] {
    for (size_t k = a; k < b; ++k) RunSingle(rows[order[k]], out[order[k]]);
  };
  if (b - a == 1 || session_->paramArrays == 0) return oneByOne();
  Checkpoint checkpoint(*session_);
  if (!checkpoint.Begin()) return oneByOne();
  ArrayResult r = RunArray(rows, order, a, b);
  if (r.allIn && checkpoint.Keep()) return;
  checkpoint.Undo();
  if (r.noArrays) return oneByOne();
  if (r.failedRow && useHints) {
    const size_t f = a + *r.failedRow;
    RunPart(rows, order, a, f, out, true);
    RunSingle(rows[order[f]], out[order[f]]);
    // A named row that goes in alone was named wrongly: the driver's hints are not followed further.
    RunPart(rows, order, f + 1, b, out, out[order[f]].has_value());
  } else {
    const size_t mid = a + (b - a) / 2;
    RunPart(rows, order, a, mid, out, useHints);
    RunPart(rows, order, mid, b, out, useHints);
  }
}

std::vector<std::optional<DatabaseError>> OdbcStatement::ExecuteBatch(const std::vector<Row>& rows) {
  std::vector<std::optional<DatabaseError>> out(rows.size());
  if (rows.empty()) return out;
  const size_t width = ParamCount(rows.front().size());

  // Each parameter takes the kind of its first non-NULL value. A row that does not fit the arrays
  // (another kind, another number of values, a value that cannot be bound) runs alone in its place,
  // so it fails, when it does, by itself.
  std::vector<Variant::Kind> kinds(width, Variant::Kind::Null);
  for (const Row& r : rows)
    if (r.size() == width)
      for (size_t c = 0; c < width; ++c)
        if (kinds[c] == Variant::Kind::Null && !r[c].IsNull()) kinds[c] = r[c].kind();
  auto fits = [&](const Row& r) {
    if (r.size() != width) return false;
    for (size_t c = 0; c < width; ++c) {
      if (r[c].IsNull()) continue;
      if (r[c].kind() != kinds[c] || ParamArrays::BindProblem(r[c])) return false;
    }
    return true;
  };

  std::vector<size_t> part;
  std::vector<size_t> widest(width, 0);
  // Where the driver cannot take byte strings of different lengths in one array: the length of
  // each parameter's byte strings in the part.
  std::vector<std::optional<size_t>> binaryLength(width);
  auto flush = [&] {
    RunPart(rows, part, 0, part.size(), out, true);
    part.clear();
    std::fill(widest.begin(), widest.end(), 0);
    std::fill(binaryLength.begin(), binaryLength.end(), std::nullopt);
  };
  auto otherBinaryLength = [&](const Row& r) {
    if (session_->arrayBinaryLengthsHold) return false;
    for (size_t c = 0; c < width; ++c)
      if (r[c].kind() == Variant::Kind::Bytes && binaryLength[c] &&
          *binaryLength[c] != r[c].bytes().data.size())
        return true;
    return false;
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (r.size() != width) {
      flush();
      out[i] = DatabaseError("Row " + std::to_string(i + 1) + " has " + std::to_string(r.size()) +
                             " values; the statement takes " + std::to_string(width) + " parameters");
      continue;
    }
    if (!fits(r)) {
      flush();
      RunSingle(r, out[i]);
      continue;
    }
    // The part's laid-out size with this row: every value takes its column's widest width.
    size_t bytes = 0;
    std::vector<size_t> next = widest;
    for (size_t c = 0; c < width; ++c) {
      next[c] = std::max(next[c], ParamArrays::LaidOutBytes(r[c]));
      bytes += next[c] * (part.size() + 1);
    }
    if (!part.empty() && (bytes > kPartBytes || part.size() >= kPartRows || otherBinaryLength(r))) {
      flush();
      for (size_t c = 0; c < width; ++c) next[c] = ParamArrays::LaidOutBytes(r[c]);
    }
    widest = std::move(next);
    for (size_t c = 0; c < width; ++c)
      if (r[c].kind() == Variant::Kind::Bytes) binaryLength[c] = r[c].bytes().data.size();
    part.push_back(i);
  }
  flush();
  return out;
}

}  // namespace kestrel::odbc
