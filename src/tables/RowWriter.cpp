#include "tables/RowWriter.h"

#include "base/TextUtil.h"
#include "db/Errors.h"
#include "shell/RefusedRow.h"
#include "tables/CopyRules.h"
#include "tables/CopyTable.h"

namespace kestrel {

RowWriter::RowWriter(const std::string& table, DataSet& source, OraQuery& target, CopyOutlet& out,
                     TableAccount& account)
    : table_(table), source_(source), target_(target), out_(out), account_(account) {
  for (int i = 0; i < target.FieldCount(); ++i) {
    const std::string& name = target.Fields(i).FieldName();
    if (!SameTextAscii(name, "ROWID") && source.FindField(name) == nullptr)
      account.targetOnlyColumns.push_back(name);
  }
  for (int i = 0; i < source.FieldCount(); ++i) {
    const std::string& name = source.Fields(i).FieldName();
    Field* src = source.FindField(name);
    Field* dst = target.FindField(name);
    if (dst == nullptr) account.sourceOnlyColumns.push_back(name);
    if (src == nullptr || dst == nullptr) continue;
    columns_.push_back({src, dst, CopyRuleFor(table, *src)});
  }
}

bool RowWriter::Write() {
  const std::string* column = nullptr;
  try {
    target_.Insert();
    for (const ColumnCopy& c : columns_) {
      column = &c.src->FieldName();
      ValueChange change;
      const Variant& value = CopiedValue(c.rule, *c.src, source_, scratch_, change);
      if (change == ValueChange::Clamped) ++account_.valuesClamped;
      c.dst->SetAsVariant(value);
    }
    column = nullptr;
    target_.Post();
  } catch (const EAbort&) {
    // A failed post: the target's post-error event has logged and counted it already.
    target_.Cancel();
  } catch (const std::exception& e) {
    target_.Cancel();
    LogRowError(column != nullptr ? *column : std::string(), e);
    return false;
  }
  return true;
}

// A row dropped before its post must leave a trace, and be counted, like a failed post; it is
// named by the source's values.
void RowWriter::LogRowError(const std::string& column, const std::exception& e) {
  std::string text;
  for (const std::string& line : SplitLines(target_.SQL())) text += line + "\r\n";
  const std::string message = RowAssignErrorMessage(table_, column, e.what());
  const std::string row = RefusedRowLine(account_.rowKey, [this](const std::string& name) -> const Variant* {
    const Field* f = source_.FindField(name);
    return f != nullptr ? &f->AsVariant() : nullptr;
  });
  out_.Log([&](RunLog& log, bool& scriptOK) {
    scriptOK = false;
    log.ErrorEntry(text, message, row);
  });
  account_.Refuse(message);
}

}  // namespace kestrel
