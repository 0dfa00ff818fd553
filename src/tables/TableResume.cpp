#include "tables/TableResume.h"

#include <set>

#include "base/TextUtil.h"
#include "db/MSConnection.h"
#include "db/OracleDictionary.h"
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

// The source's count of the table's rows; throws the database's error.
int64_t SourceCount(Context& ctx, const std::string& table) {
  auto rs = ctx.mscSQL.Conn().Prepare(CopyCountQuery(table))->Query();
  Row row;
  return rs->Next(row) && !row.empty() ? row[0].AsInteger() : 0;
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
  int64_t source = recorded->rowsRead;
  // tRX_SysNo's rows are generated, not read.
  if (now == recorded->oracleRows && !SameTextAscii(table, "tRX_SysNo")) {
    try {
      source = SourceCount(ctx, table);
    } catch (const std::exception& e) {
      why = std::string("its rows in SQL Server cannot be counted: ") + e.what();
      source = -1;
    }
  }
  if (now == recorded->oracleRows && source == recorded->rowsRead) {
    TableAccount& account = ctx.account.BeginTable(table);
    account.doneEarlier = true;
    account.rowsRead = recorded->rowsRead;
    account.oracleRows = now;
    ctx.account.EndTable();
    return true;
  }
  ctx.resume.ForgetCopied(table);
  std::string reason;
  if (now != recorded->oracleRows)
    reason = now < 0 ? "its rows in Oracle cannot be counted: " + why
                     : std::to_string(now) + " rows in Oracle, " + std::to_string(recorded->oracleRows) +
                           " recorded by the run of " + ctx.resume.Stamp();
  else
    reason = source < 0
                 ? why
                 : std::to_string(source) + " rows in SQL Server, " + std::to_string(recorded->rowsRead) +
                       " read by the run of " + ctx.resume.Stamp();
  ctx.FLog.LogLine("Table " + table + ": copied again, " + reason);
  return false;
}

void DisableReferencingKeys(Context& ctx, const std::vector<std::string>& again) {
  if (!ctx.resume.Resumed()) return;
  for (const std::string& table : again) {
    std::vector<ForeignKeyRef> keys;
    try {
      keys = ReferencingForeignKeys(ctx.orasORA, table, "ENABLED");
    } catch (const std::exception& e) {
      const std::string line =
          "Table " + table + ": the foreign keys that reference it cannot be read: " + e.what();
      ctx.FLog.LogLine(line);
      ctx.FLog.CountFailure(line);
      continue;
    }
    for (const ForeignKeyRef& key : keys) {
      ctx.RunScript("alter table " + key.table + " disable constraint " + key.name);
      if (ctx.FScriptOK)
        ctx.FLog.LogLine("Table " + table + ": foreign key " + key.name + " of " + key.table +
                         " disabled while its rows are copied again");
    }
  }
}

void EnableForeignKeys(Context& ctx, const std::vector<std::string>& tables) {
  if (!ctx.resume.Resumed()) return;
  std::vector<ForeignKeyRef> keys;
  try {
    keys = DisabledForeignKeys(ctx.orasORA, tables);
  } catch (const std::exception& e) {
    const std::string line = "The disabled foreign keys cannot be read: " + std::string(e.what());
    ctx.FLog.LogLine(line);
    ctx.FLog.CountFailure(line);
    return;
  }
  for (const ForeignKeyRef& key : keys) {
    ctx.RunScript("alter table " + key.table + " enable constraint " + key.name);
    if (ctx.FScriptOK) ctx.FLog.LogLine("Foreign key " + key.name + " of " + key.table + ": enabled again");
  }
}

TableInOracle FindTable(Context& ctx, const std::string& table, const std::vector<CreatedColumn>& wanted) {
  std::vector<DictionaryColumn> found;
  try {
    found = TableColumns(ctx.orasORA, table);
  } catch (const std::exception&) {
    return TableInOracle::Other;  // the drop block drops it, if it is there
  }
  if (found.empty()) return TableInOracle::Absent;
  if (found.size() != wanted.size()) return TableInOracle::Other;
  for (size_t i = 0; i < wanted.size(); ++i)
    if (!ColumnDifference(wanted[i], found[i]).empty()) return TableInOracle::Other;
  return TableInOracle::AsCreated;
}

std::string ColumnDifference(const CreatedColumn& w, const DictionaryColumn& f) {
  const auto number = [](const std::optional<int64_t>& n) { return n ? std::to_string(*n) : std::string("NULL"); };
  const auto differs = [](const std::string& found, const std::string& made) {
    return found + " where Create Tables makes " + made;
  };
  if (f.name != w.name || f.type != w.type) return differs(f.name + " " + f.type, w.name + " " + w.type);
  if (w.type == "VARCHAR2" || w.type == "CHAR") {
    if (f.charUsed != (w.characters ? "C" : "B") || w.length != f.charLength)
      return differs("CHAR_USED " + f.charUsed + ", CHAR_LENGTH " + std::to_string(f.charLength),
                     std::string("CHAR_USED ") + (w.characters ? "C" : "B") + ", CHAR_LENGTH " + number(w.length));
  } else if (w.type == "RAW") {
    if (w.length != f.dataLength) return differs("DATA_LENGTH " + std::to_string(f.dataLength), "DATA_LENGTH " + number(w.length));
  } else if (w.type == "NUMBER") {
    if (w.precision != f.precision || w.scale != f.scale)
      return differs("NUMBER(" + number(f.precision) + "," + number(f.scale) + ")",
                     "NUMBER(" + number(w.precision) + "," + number(w.scale) + ")");
  }
  return "";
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
