#include "tables/KeyStatements.h"

#include "base/TextUtil.h"

namespace kestrel {

namespace {
constexpr std::size_t kFillKeyCut = 2000;
constexpr std::size_t kIndexListCut = 4000;
}  // namespace

std::string NullDefaultFor(const std::string& column) {
  if (StartsWithTextAscii(column, "ac")) return "' '";
  if (StartsWithTextAscii(column, "an")) return "0";
  return "null";
}

std::string IndexColumnExpr(const std::string& column) {
  if (StartsWithTextAscii(column, "ac")) return "NLSSORT(" + column + ",'nls_sort=binary_ci')";
  return column;
}

std::string IndexColumnList(const std::string& fields) {
  std::string rest = fields;
  std::string result;
  for (std::size_t p = rest.find(','); p != std::string::npos; p = rest.find(',')) {
    result += IndexColumnExpr(rest.substr(0, p)) + ",";
    rest = rest.substr(p + 1, kIndexListCut);
  }
  result += IndexColumnExpr(rest);
  return result;
}

std::vector<std::string> FillKeyNullsLines(const std::string& table, const std::string& fields) {
  auto update = [&](const std::string& column) {
    return "update " + table + " set " + column + "=" + NullDefaultFor(column) + " where " + column +
           " is null;";
  };
  std::vector<std::string> lines{"begin"};
  std::string rest = Trim(fields);
  for (std::size_t p = rest.find(','); p != std::string::npos; p = rest.find(',')) {
    lines.push_back(update(rest.substr(0, p)));
    rest = rest.substr(p + 1, kFillKeyCut);
  }
  lines.push_back(update(rest));
  lines.push_back("end;");
  return lines;
}

std::string PrimaryKeyStatement(const std::string& table, const std::string& name,
                                const std::string& fields) {
  return "alter table " + table + " add constraint " + name + " primary key(" + fields + ")";
}

std::string IndexStatement(const std::string& table, const std::string& name, const std::string& fields,
                           bool unique) {
  return std::string("create ") + (unique ? "unique " : "") + "index " + name + " on " + table + " (" +
         IndexColumnList(fields) + ")";
}

}  // namespace kestrel
