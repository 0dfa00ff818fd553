#pragma once
// Small helpers of the ODBC tests.

#include <ostream>
#include <string>
#include <vector>

#include "db/Driver.h"

namespace kestrel {
inline void PrintTo(const Variant& v, std::ostream* os) {
  *os << DebugString(v);
}
}  // namespace kestrel

namespace kestrel::test {

// Every row of `sql`; the column definitions go to `columns` when given.
inline std::vector<Row> ReadAll(Connection& c, const std::string& sql,
                                std::vector<ColumnInfo>* columns = nullptr,
                                const std::vector<Variant>& params = {}) {
  auto stmt = c.Prepare(sql);
  auto rs = stmt->Query(params);
  if (columns) *columns = rs->Columns();
  std::vector<Row> rows;
  for (Row r; rs->Next(r);) rows.push_back(r);
  return rows;
}

}  // namespace kestrel::test
