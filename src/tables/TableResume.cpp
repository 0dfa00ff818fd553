#include "tables/TableResume.h"

#include <set>

#include "db/TextUtil.h"
#include "shell/Context.h"
#include "tables/CopyRules.h"

namespace kestrel {

void LogTablesDoneEarlier(Context& ctx, const std::string& step, const std::string& verb) {
  if (!ctx.resume.Resumed()) return;
  VirtualTable& vt = ctx.vtMetaData;
  std::set<std::string> tables;
  int done = 0;
  for (; !vt.Eof(); vt.Next()) {
    const std::string table = vt.FieldByName("TableName").AsString();
    if (tables.insert(table).second && ctx.resume.TableCopied(table)) ++done;
  }
  vt.First();
  ctx.FLog.LogLine(step + ": " + std::to_string(done) + " tables done earlier, " +
                   std::to_string(tables.size() - done) + " to " + verb);
}

namespace {
// Oracle's count of the table's rows; throws the database's error.
int64_t OracleCount(Context& ctx, const std::string& table) {
  OraQuery count(ctx.orasORA);
  count.ReadOnly = true;
  count.SetSQL(CopyCountQuery(table));
  count.Open();
  return count.Fields(0).AsInteger();
}
}  // namespace

bool CopiedEarlier(Context& ctx, const std::string& table) {
  if (!ctx.resume.Resumed()) return false;
  const std::optional<CopiedTable> recorded = ctx.resume.TableCopied(table);
  if (!recorded) return false;
  int64_t now = -1;
  std::string why;
  try {
    now = OracleCount(ctx, table);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (now == recorded->oracleRows) {
    TableAccount& account = ctx.account.BeginTable(table);
    account.doneEarlier = true;
    account.rowsRead = recorded->rowsRead;
    account.oracleRows = recorded->oracleRows;
    ctx.account.EndTable();
    return true;
  }
  ctx.resume.ForgetCopied(table);
  ctx.FLog.LogLine("Table " + table + ": copied again, " +
                   (why.empty()
                        ? std::to_string(now) + " rows in Oracle, " + std::to_string(recorded->oracleRows) +
                              " recorded by the run of " + ctx.resume.Stamp()
                        : "its rows in Oracle cannot be counted: " + why));
  return false;
}

void RecountCopied(Context& ctx, const std::string& table) {
  for (const auto& [name, counts] : ctx.resume.Progress().copiedTables) {
    if (!SameTextAscii(name, table)) continue;
    // A copy of the name: the record it names is replaced below.
    const std::string recorded = name;
    const CopiedTable now{counts.rowsRead, OracleCount(ctx, recorded)};
    ctx.resume.RecordCopied(recorded, now);
    return;
  }
}

void RecordCopy(Context& ctx, const TableAccount& account) {
  if (account.Whole()) ctx.resume.RecordCopied(account.name, {account.rowsRead, *account.oracleRows});
}

}  // namespace kestrel
