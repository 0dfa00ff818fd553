#include "tables/CopyTable.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "base/TextUtil.h"
#include "tables/CopyRules.h"
#include "tables/RowWriter.h"

namespace kestrel {

namespace {

// The source's column names, in its order.
std::vector<std::string> SourceColumns(CopySession& s) {
  std::vector<std::string> names;
  for (int i = 0; i < s.source.FieldCount(); ++i) names.push_back(s.source.Fields(i).FieldName());
  return names;
}

void CopyRowsOf(CopySession& s, CopyOutlet& out, const std::string& table, const CopyRange* range, int& rows,
                TableAccount& account, const RowKeys& keys, std::optional<ContentCheck>* content) {
  MSQuery& src = s.source;
  OraQuery& dst = s.target;
  if (range != nullptr && !range->where.empty()) {
    src.SetSQL(CopySourceQuery(table) + " where " + range->where);
    src.SetParams(range->params);
  } else {
    src.SetSQL(CopySourceQuery(table));
  }
  const int64_t limit = range != nullptr ? range->firstRows : 0;
  dst.SetSQL(CopyTargetQuery(table));
  src.Open();
  dst.Open();

  const int count = src.RecordCount();
  const int step = CopyProgressStep(count);
  rows = 0;
  out.TableRows(count);

  RowWriter writer(table, src, dst, out, account);
  account.rowKey = keys.For(table, SourceColumns(s));
  ContentCheck* check = content != nullptr ? &content->emplace(table, src, dst) : nullptr;
  while (!src.Eof() && (limit == 0 || account.rowsRead < limit)) {
    if (check != nullptr) dst.RowTag = check->AddSourceRow(src);
    if (!writer.Write() && check != nullptr) check->Refused(dst.RowTag);
    ++rows;
    ++account.rowsRead;
    if (rows % step == 0) out.RowProgress(rows);
    src.Next();
  }
  // Held against the rows read only when the result ended without an error.
  account.sourceRows = limit > 0 ? std::min<int64_t>(count, limit) : count;
}

// The source is not read; the row counter stays 0 for this table.
void GenerateSysNo(CopySession& s, CopyOutlet& out, const std::string& table, int& rows,
                   TableAccount& account, const RowKeys& keys, std::optional<ContentCheck>* content) {
  OraQuery& dst = s.target;
  account.generated = true;
  account.rowKey = keys.For(table, {"anNo"});
  dst.SetSQL(CopyTargetQuery(table));
  dst.Open();
  rows = 0;
  out.TableRows(kSysNoRows);
  ContentCheck* check = content != nullptr ? &content->emplace(table, dst, "anNo") : nullptr;
  // A number counts once it is posted: a stop at a progress point leaves the last one unposted.
  for (int k = 1; k <= kSysNoRows; ++k) {
    dst.Append();  // posts the row before it, under its own tag
    account.rowsRead = k - 1;
    if (check != nullptr) dst.RowTag = check->AddGeneratedRow(k);
    dst.FieldByName("anNo").SetAsInteger(k);
    if (k % kSysNoProgressStep == 0) out.RowProgress(k);
    out.Pump();
  }
  dst.Post();
  account.rowsRead = kSysNoRows;
  dst.Close();
}

// The table handler's bookkeeping for an error: one line in the run log, counted, and the reason
// the table stopped. Rows posted before the error are accounted for first. An error that a stop
// signal caused (the interrupted call reporting afterwards) no longer counts: the table stopped
// by the signal.
void NoteTableError(CopySession& s, CopyOutlet& out, TableAccount& account, const std::string& message,
                    TableEnd& end) {
  s.ora.FlushPending();
  if (s.stop.Requested()) {
    end.stop = RunStopped{s.stop.Signal()};
    account.tableError = "Stopped by signal " + SignalName(s.stop.Signal());
    return;
  }
  out.Log([&](RunLog& log, bool&) {
    log.LogLine(message);
    log.CountFailure(message);
  });
  if (account.tableError.empty()) account.tableError = message;
}

}  // namespace

TableEnd CopyTablePart(CopySession& s, CopyOutlet& out, const std::string& table, const CopyRange* range,
                       bool withDelete, int& rows, TableAccount& account, const RowKeys& keys,
                       std::optional<ContentCheck>* content) {
  TableEnd end;
  // Rows refused on posting, also in arrays sent later (the commit's among them), leave the check.
  struct RefusalsTo {
    OraQuery& q;
    RefusalsTo(OraQuery& query, std::optional<ContentCheck>* check) : q(query) {
      if (check == nullptr) return;
      q.OnRowRefused = [check](uint64_t tag) {
        if (*check) (*check)->Refused(tag);
      };
    }
    ~RefusalsTo() { q.OnRowRefused = nullptr; }
    RefusalsTo(const RefusalsTo&) = delete;
    RefusalsTo& operator=(const RefusalsTo&) = delete;
  } refusals(s.target, content);
  try {
    s.ora.StartTransaction();
    if (withDelete) {
      s.script.SetText(CopyDeleteStatement(table));
      s.script.Execute();
    }
    if (SameTextAscii(table, "tRX_SysNo")) {
      GenerateSysNo(s, out, table, rows, account, keys, content);
    } else {
      CopyRowsOf(s, out, table, range, rows, account, keys, content);
    }
  } catch (const RunStopped& stop) {
    // The rows posted so far (and those refused in the array sent now) belong to this table.
    end.stop = stop;
    s.ora.FlushPending();
    account.tableError = "Stopped by signal " + SignalName(stop.signal);
  } catch (const std::exception& e) {
    NoteTableError(s, out, account, e.what(), end);
  }
  // Rows can only have reached Oracle once the target was open.
  end.targetOpened = account.rowsRead > 0 || s.target.Active();
  // Also after an error or a stop: what was posted stays. A commit that fails stops the table.
  try {
    if (s.ora.InTransaction()) s.ora.Commit();
  } catch (const std::exception& e) {
    NoteTableError(s, out, account, e.what(), end);
    if (!end.stop) end.commitError = std::current_exception();
  }
  return end;
}

namespace {

void VerifyTable(CopySession& s, CopyOutlet& out, TableAccount& account) {
  const std::string sql = CopyCountQuery(account.name);
  try {
    OraQuery count(s.ora);
    count.ReadOnly = true;
    count.SetSQL(sql);
    count.Open();
    account.oracleRows = count.Fields(0).AsInteger();
  } catch (const std::exception& e) {
    account.verifyError = e.what();
    out.Log([&](RunLog& log, bool& scriptOK) {
      scriptOK = false;
      log.ErrorEntry(sql, e.what());
    });
    account.Settle(std::nullopt);
    return;
  }
  // Rows of an array that failed as a whole: Oracle's count tells how many of them went in.
  account.Settle(account.oracleRows);
  if (account.SourceShort()) {
    out.Log([&](RunLog& log, bool& scriptOK) {
      scriptOK = false;
      log.ErrorEntry(CopySourceQuery(account.name),
                     SourceShortMessage(account.name, *account.sourceRows, account.rowsRead));
    });
  }
  if (account.rowsUnsettled == 0 && *account.oracleRows != account.RowsWritten()) {
    out.Log([&](RunLog& log, bool& scriptOK) {
      scriptOK = false;
      log.ErrorEntry(sql, CountMismatchMessage(account.name, account.rowsRead, account.rowsRefused,
                                               *account.oracleRows));
    });
  }
}

// `refusedTagged`: the table's refused rows before the count settled any.
void VerifyContent(CopySession& s, CopyOutlet& out, const RowKeys& keys, ContentCheck* content,
                   int64_t refusedTagged, TableAccount& account) {
  // Rows of an array that failed whole, found missing by the count, have no tag to leave the
  // comparison with: such a table is not compared. Nor is one whose source ended early: its
  // digest holds only the rows read.
  if (content == nullptr || account.rowsRefused != refusedTagged || !account.tableError.empty() ||
      !account.oracleRows || account.SourceShort())
    return;
  content->Verify(s, out, keys, account);
}

}  // namespace

void CheckCopiedTable(CopySession& s, CopyOutlet& out, const RowKeys& keys, ContentCheck* content, bool count,
                      bool compare, TableAccount& account) {
  const int64_t refusedTagged = account.rowsRefused;
  if (count) VerifyTable(s, out, account);
  account.Settle(account.oracleRows);  // rows no count could settle stop the table
  if (compare) VerifyContent(s, out, keys, content, refusedTagged, account);
}

}  // namespace kestrel
