#pragma once

#include <functional>
#include <string>

#include "tables/CopyTable.h"

namespace kestrel {

class Context;
class RunAccount;

// Copy Rows: every table of MigrateTables.vtd emptied and filled from SQL Server.
void CopyRowsStep(Context& ctx);

// A Copy Rows run in the run's account while it lives: started at its beginning; at its end, also
// when an error leaves, the table under way is closed and the run's wall time ends.
class AccountedRun {
 public:
  explicit AccountedRun(RunAccount& account);
  ~AccountedRun();
  AccountedRun(const AccountedRun&) = delete;
  AccountedRun& operator=(const AccountedRun&) = delete;

 private:
  RunAccount& account_;
};

// How one table is copied on the step's own session.
struct OwnTableCopy {
  const CopyRange* range = nullptr;  // a part of the table only; nullptr: every row
  bool withDelete = true;
  bool verifyContent = false;  // a content check of what was copied
  bool checkAfterStop =
      true;  // Oracle's count (and the content, which a stop leaves unchecked) after a stop too
  // Once the table part has ended and before its queries close; not after a stop.
  std::function<void()> afterPart;
  // After the queries closed, before the count and the content check: the content check made.
  std::function<void(ContentCheck& content)> beforeCheck;
};

// How a table's copy ended, and its account (valid until the next table's account is opened).
struct OwnTableEnd {
  TableEnd end;
  TableAccount* account = nullptr;
};

// One table on ctx's own connections, in its own account in ctx.account: the table part with its
// commit (CopyTablePart), the closing of both queries, then Oracle's count and, when asked, the
// content check (CheckCopiedTable), and the table's time; the account is closed at the end. A stop
// or a commit that failed is returned in the end, for the caller to leave with.
OwnTableEnd CopyOwnTable(Context& ctx, CopySession& s, CopyOutlet& out, const std::string& table, int& rows,
                         const RowKeys& keys, const OwnTableCopy& how);

}  // namespace kestrel
