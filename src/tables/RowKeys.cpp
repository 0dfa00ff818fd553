#include "tables/RowKeys.h"

#include <algorithm>
#include <exception>

#include "base/TextUtil.h"
#include "db/VirtualTable.h"

namespace kestrel {

namespace {
constexpr size_t kColumnsWithoutKey = 3;
}  // namespace

RowKeys RowKeys::Read(const std::string& path) {
  RowKeys out;
  try {
    VirtualTable vt;
    vt.LoadFromFile(path);
    vt.Open();
    for (vt.First(); !vt.Eof(); vt.Next()) {
      if (vt.FieldByName("ixPrimary").AsString() != "T") continue;
      // The key's columns, separated by ",".
      std::vector<std::string> columns;
      const std::string fields = vt.FieldByName("FieldsName").AsString();
      for (size_t from = 0; from <= fields.size();) {
        size_t comma = fields.find(',', from);
        if (comma == std::string::npos) comma = fields.size();
        if (std::string column = Trim(fields.substr(from, comma - from)); !column.empty())
          columns.push_back(std::move(column));
        from = comma + 1;
      }
      out.keys_[UpperAscii(vt.FieldByName("TableName").AsString())] = std::move(columns);
    }
  } catch (const std::exception&) {
    out.keys_.clear();
  }
  return out;
}

std::vector<std::string> RowKeys::For(const std::string& table,
                                      const std::vector<std::string>& columns) const {
  if (std::vector<std::string> key = Primary(table); !key.empty()) return key;
  return std::vector<std::string>(columns.begin(),
                                  columns.begin() + std::min(columns.size(), kColumnsWithoutKey));
}

std::vector<std::string> RowKeys::Primary(const std::string& table) const {
  const auto it = keys_.find(UpperAscii(table));
  return it != keys_.end() ? it->second : std::vector<std::string>();
}

}  // namespace kestrel
