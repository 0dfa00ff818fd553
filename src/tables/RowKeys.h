#pragma once
// The columns that name a row of a table in the run log (a refused row's "Row:" line): the
// table's primary key from the index snapshot, or its first three columns when it has none.

#include <map>
#include <string>
#include <vector>

namespace kestrel {

class RowKeys {
 public:
  // Reads the primary keys (rows whose ixPrimary is "T") of the index snapshot at `path`. A
  // missing or unreadable snapshot gives no keys: naming rows must never stop a copy.
  static RowKeys Read(const std::string& path);

  // The key columns of `table` (its name compared without regard to ASCII letter case), or the
  // first three of `columns` when the snapshot gives it no primary key.
  std::vector<std::string> For(const std::string& table, const std::vector<std::string>& columns) const;
  // The primary key's columns of `table` alone; empty when the snapshot gives it none.
  std::vector<std::string> Primary(const std::string& table) const;

 private:
  std::map<std::string, std::vector<std::string>> keys_;  // by upper-cased table name
};

}  // namespace kestrel
