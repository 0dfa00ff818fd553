#include "probe/ProbeRows.h"

#include "base/TextUtil.h"
#include "db/OraQuery.h"
#include "db/VirtualTable.h"
#include "shell/Context.h"
#include "shell/RefusedRow.h"
#include "tables/CopyRules.h"
#include "tables/CopyTable.h"
#include "tables/RowWriter.h"

namespace kestrel {

namespace {

// The outlet of the probe's writes: errors to the run log (when logged), no progress to show.
class ProbeOutlet : public CopyOutlet {
 public:
  ProbeOutlet(Context& ctx, bool logged, std::string& firstError)
      : ctx_(ctx), logged_(logged), first_(firstError) {}
  void Log(const std::function<void(RunLog& log, bool& scriptOK)>& write) override {
    if (logged_) {
      write(ctx_.FLog, ctx_.FScriptOK);
      return;
    }
    RunLog quiet;
    bool ok = true;
    write(quiet, ok);
  }
  void TableRows(int) override {}
  void RowProgress(int) override {}
  void Pump() override {}
  void Error(const std::string& statement, const std::string& message, const std::string& row = "") {
    if (first_.empty()) first_ = message;
    Log([&](RunLog& log, bool& scriptOK) {
      scriptOK = false;
      log.ErrorEntry(statement, message, row);
    });
  }

 private:
  Context& ctx_;
  bool logged_;
  std::string& first_;
};

std::string QueryText(const OraQuery& q) {
  std::string text;
  for (const std::string& line : SplitLines(q.SQL())) text += line + "\r\n";
  return text;
}

void ReadBack(Context& ctx, const std::string& table, const std::vector<ProbeColumn>& columns,
              WrittenRows& w) {
  try {
    OraQuery q(ctx.orasORA);
    q.ReadOnly = true;
    q.SetSQL("select * from " + table + " order by " + columns.front().name);
    q.Open();
    std::vector<Field*> fields;
    for (const ProbeColumn& c : columns) {
      fields.push_back(q.FindField(c.name));
      w.oracleColumns.push_back(fields.back() != nullptr ? fields.back()->Info() : ColumnInfo{c.name});
    }
    for (; !q.Eof(); q.Next()) {
      Row row;
      for (Field* f : fields) row.push_back(f != nullptr ? f->AsVariant() : Variant());
      if (!row.front().IsNull()) w.stored[row.front().AsInteger()] = std::move(row);
    }
  } catch (const std::exception& e) {
    ctx.stop.Check();
    w.readError = e.what();
  }
}

}  // namespace

WrittenRows WriteProbeRows(Context& ctx, const std::string& table, const std::vector<ProbeColumn>& columns,
                           const std::vector<Row>& rows, bool logged) {
  WrittenRows w;
  VirtualTable source;
  for (const ProbeColumn& c : columns) source.AddFieldDef(c.name, c.type);
  source.Open();
  for (const Row& r : rows) {
    source.Append();
    for (size_t i = 0; i < columns.size(); ++i) source.Fields(static_cast<int>(i)).SetAsVariant(r.at(i));
    source.Post();
  }
  source.First();

  ProbeOutlet out(ctx, logged, w.tableError);
  TableAccount account;
  account.name = table;
  account.rowKey = {columns.front().name};
  // The copy's own target on the night's session, posting in arrays as Copy Rows posts.
  OraQuery target(ctx.orasORA);
  target.ArrayPosting = true;
  std::string lastError, lastRow;
  target.OnPostError = [&](DataSet&, const DatabaseError& e, DataAction& action) {
    action = DataAction::Abort;
    lastError = e.what();
    lastRow = RefusedRowLine(account.rowKey,
                             [&target](const std::string& column) { return target.PostErrorValue(column); });
    out.Log([&](RunLog& log, bool& scriptOK) {
      scriptOK = false;
      log.ErrorEntry(QueryText(target), lastError, lastRow);
    });
  };
  target.OnRowRefused = [&](uint64_t tag) { w.refused[static_cast<int64_t>(tag)] = {lastError, lastRow}; };
  target.OnArrayError = [&](DataSet&, const DatabaseError& e, size_t) {
    out.Error(QueryText(target), e.what());
  };
  try {
    ctx.orasORA.StartTransaction();
    target.SetSQL(CopyTargetQuery(table));
    target.Open();
    RowWriter writer(table, source, target, out, account);
    for (; !source.Eof(); source.Next()) {
      const int64_t number = source.Fields(0).AsInteger();
      target.RowTag = static_cast<uint64_t>(number);
      // A value that could not be set keeps its row out, as a refusal would.
      if (!writer.Write())
        w.refused[number] = {account.firstRefusal,
                             RefusedRowLine(account.rowKey, [&source](const std::string& c) {
                               const Field* f = source.FindField(c);
                               return f != nullptr ? &f->AsVariant() : nullptr;
                             })};
    }
    target.Close();
  } catch (const std::exception& e) {
    ctx.stop.Check();
    out.Error(QueryText(target), e.what());
  }
  try {
    if (ctx.orasORA.InTransaction()) ctx.orasORA.Commit();
  } catch (const std::exception& e) {
    ctx.stop.Check();
    out.Error("COMMIT", e.what());
  }
  ReadBack(ctx, table, columns, w);
  return w;
}

}  // namespace kestrel
