#include "tables/CopyPlan.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "base/TextUtil.h"
#include "db/MSConnection.h"
#include "db/VirtualTable.h"
#include "tables/CopyRules.h"

namespace kestrel {

namespace {

// The primary key's columns of every table in the index snapshot, by upper-cased table name.
std::map<std::string, std::vector<std::string>> PrimaryKeys(const std::string& path) {
  std::map<std::string, std::vector<std::string>> keys;
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return keys;
  VirtualTable vt;
  vt.Open();
  vt.LoadFromFile(path);
  for (; !vt.Eof(); vt.Next()) {
    if (vt.FieldByName("ixPrimary").AsString() != "T") continue;
    std::vector<std::string> columns;
    const std::string fields = vt.FieldByName("FieldsName").AsString();
    size_t start = 0;
    while (start <= fields.size()) {
      const size_t comma = std::min(fields.find(',', start), fields.size());
      const std::string column = Trim(fields.substr(start, comma - start));
      if (!column.empty()) columns.push_back(column);
      start = comma + 1;
    }
    if (!columns.empty()) keys.emplace(UpperAscii(vt.FieldByName("TableName").AsString()), columns);
  }
  return keys;
}

int64_t CountOf(MSConnection& source, const std::string& sql) {
  auto rs = source.Conn().Prepare(sql)->Query();
  Row row;
  return rs->Next(row) && !row.empty() ? row[0].AsInteger() : 0;
}

// The ranges of `table`: from no bound to the first, between bounds, from the last to none.
std::vector<CopyRange> Ranges(MSConnection& source, const std::string& table,
                              const std::vector<std::string>& keys, int64_t rows, int parts) {
  if (CountOf(source, CopyKeyNullsQuery(table, keys)) != 0) return {};
  const int64_t perPart = (rows + parts - 1) / parts;
  std::vector<Row> bounds;
  auto rs = source.Conn().Prepare(CopyKeyBoundsQuery(table, keys, perPart))->Query();
  for (Row row; rs->Next(row);) bounds.push_back(row);
  if (bounds.empty()) return {};
  std::vector<CopyRange> ranges;
  for (size_t i = 0; i <= bounds.size(); ++i) {
    std::vector<std::pair<int, size_t>> order;
    CopyRange range;
    range.where = CopyRangeCondition(keys, i > 0, i < bounds.size(), order);
    for (const auto& [which, column] : order) range.params.push_back(bounds[which == 0 ? i - 1 : i][column]);
    ranges.push_back(std::move(range));
  }
  return ranges;
}

}  // namespace

int64_t PartThreshold(int64_t allRows, int sessions, int64_t minPartRows) {
  return std::max(allRows / std::max(sessions, 1), minPartRows);
}

std::vector<PlannedTable> PlanCopy(MSConnection& source, const std::vector<std::string>& tables,
                                   const std::string& indexSnapshotPath, int sessions, int64_t minPartRows) {
  std::vector<PlannedTable> plan;
  int64_t all = 0;
  for (const std::string& name : tables) {
    PlannedTable t;
    t.name = name;
    t.order = plan.size();
    if (SameTextAscii(name, "tRX_SysNo")) {
      t.rows = kSysNoRows;
    } else {
      try {
        t.rows = CountOf(source, CopyCountQuery(name));
      } catch (const std::exception&) {
        t.rows = 0;
      }
    }
    all += t.rows;
    plan.push_back(std::move(t));
  }
  std::stable_sort(plan.begin(), plan.end(),
                   [](const PlannedTable& a, const PlannedTable& b) { return a.rows > b.rows; });
  if (sessions < 2) return plan;

  const int64_t threshold = PartThreshold(all, sessions, minPartRows);
  std::map<std::string, std::vector<std::string>> keys;
  try {
    keys = PrimaryKeys(indexSnapshotPath);
  } catch (const std::exception&) {
    return plan;  // an unreadable index snapshot: every table whole
  }
  for (PlannedTable& t : plan) {
    if (t.rows <= threshold || SameTextAscii(t.name, "tRX_SysNo")) continue;
    auto key = keys.find(UpperAscii(t.name));
    if (key == keys.end()) continue;
    // One part for every session: the table starts on all of them at once, and parts smaller than
    // a session's share let the sessions even out their loads with the tables after it.
    try {
      t.parts = Ranges(source, t.name, key->second, t.rows, sessions);
    } catch (const std::exception&) {
      t.parts.clear();
    }
  }
  return plan;
}

}  // namespace kestrel
