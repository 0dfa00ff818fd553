#pragma once
// One table's copy, as one session does it: the same code serves the step's own session and every
// worker of a copy over several sessions.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/MSConnection.h"
#include "db/OraQuery.h"
#include "db/OraScript.h"
#include "db/OraSession.h"
#include "shell/RunAccount.h"
#include "shell/RunLog.h"
#include "shell/RunStop.h"
#include "tables/ContentVerify.h"
#include "tables/CopyValues.h"
#include "tables/RowKeys.h"

namespace kestrel {

// The components one copy works on: a read-only source query on one SQL Server connection, and
// the target query and the script executor on one Oracle session. The caller binds their events.
struct CopySession {
  OraSession& ora;
  OraScript& script;
  OraQuery& target;
  MSConnection& sql;  // the source's connection: further reads of the table (its content check)
  MSQuery& source;
  const StopRequest& stop;  // the run's: an error a stop caused counts as the stop
};

// Where a copy reports: the run log with FScriptOK, and the progress of its rows. With one session
// these are the window's own; several sessions share them under a lock.
class CopyOutlet {
 public:
  virtual ~CopyOutlet() = default;
  // Runs `write` with the run log and FScriptOK to itself; an entry written in one call stays whole.
  virtual void Log(const std::function<void(RunLog& log, bool& scriptOK)>& write) = 0;
  // The table's rows are about to be read: `count` of them.
  virtual void TableRows(int count) = 0;
  // `rows` of the table handled so far, at a progress point. May throw RunStopped.
  virtual void RowProgress(int rows) = 0;
  // A loop's boundary without a progress point of its own. The window's thread lets the window
  // paint when it is due; a worker's thread never pumps. May throw RunStopped.
  virtual void Pump() = 0;
};

// A part of a table: the source query restricted to a range of its key, or to its first rows.
struct CopyRange {
  std::string where;            // condition with the source's parameter markers; "" for none
  std::vector<Variant> params;  // their values, in order
  int64_t firstRows = 0;        // only the first rows the query gives; 0 for every row
};

// Where a table part ended: normally, by an error of its own, or by a stop of the whole run.
struct TableEnd {
  bool targetOpened = false;  // rows may have reached Oracle
  std::optional<RunStopped> stop;
  std::exception_ptr commitError;  // the commit failed: the table is stopped, the error leaves after
};

// The table part of `table` on `s`: a transaction; the delete when `withDelete`; then the
// generated numbers of tRX_SysNo, or the source rows (of `range` when given) posted in the
// target, refused rows named by their `keys`. An error is caught: its message is logged as one
// line and kept in account.tableError (a stop, or an error a stop caused, marks the table stopped
// instead), and what was posted is sent first. Then the commit, also after an error or a stop.
// `rows` is the step's row counter (reset once the queries are open). The queries stay open.
// With `content`, a content check of the part is made there once the queries are open: every row
// read goes into it, and every row that does not reach Oracle is taken out again.
TableEnd CopyTablePart(CopySession& s, CopyOutlet& out, const std::string& table, const CopyRange* range,
                       bool withDelete, int& rows, TableAccount& account, const RowKeys& keys,
                       std::optional<ContentCheck>* content);

// After a table's commit: Oracle's count of it (when `count`) against the rows read minus the rows
// refused, and the rows read against the source's own count, a difference or a count that fails
// being an error entry (and clearing FScriptOK); then the settling of rows of arrays that failed
// whole by that count; then, when `compare` and there is a `content` check, the content check.
// It is made only when the table has no error, Oracle's count is there, the source did not end
// early, and the count found no rows lost without a tag (refused rows that leave the comparison by
// their tags). May throw RunStopped.
void CheckCopiedTable(CopySession& s, CopyOutlet& out, const RowKeys& keys, ContentCheck* content, bool count,
                      bool compare, TableAccount& account);

// Rows go to Oracle in arrays while a copy runs; other steps post one row at a time.
class ArrayPostingOn {
 public:
  explicit ArrayPostingOn(OraQuery& q) : q_(q) { q_.ArrayPosting = true; }
  ~ArrayPostingOn() { q_.ArrayPosting = false; }
  ArrayPostingOn(const ArrayPostingOn&) = delete;
  ArrayPostingOn& operator=(const ArrayPostingOn&) = delete;

 private:
  OraQuery& q_;
};

}  // namespace kestrel
