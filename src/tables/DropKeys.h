#pragma once
// What dropping the snapshot's tables takes with it. The drop block drops with CASCADE
// CONSTRAINTS, so that a second migration into the same schema finds no key of its own tables in
// the way; keys of other tables are not ours to drop, and a key a drop removes is named.

#include <set>
#include <string>
#include <vector>

#include "db/OracleDictionary.h"

namespace kestrel {

class Context;

class DropKeys {
 public:
  // Reads, in one dictionary query, the foreign keys of any owner that reference one of `tables`
  // (the snapshot's, any letter case) in the current schema. Throws std::runtime_error naming
  // the reason when the dictionary cannot be read: then no table may be dropped.
  DropKeys(Context& ctx, const std::vector<std::string>& tables);

  // Before the script that drops and creates `table` runs: false, with an error entry for each,
  // when a key of a table outside the snapshot references it (the table is then neither dropped
  // nor created); otherwise true, with a line for each key of another snapshot table that the
  // drop removes. `statement` is the drop block the error entry shows.
  bool MayDrop(const std::string& table, const std::string& statement);
  // `table` was dropped and created again: its own keys went with it.
  void Dropped(const std::string& table);

 private:
  Context& ctx_;
  std::set<std::string> snapshot_;  // upper case
  std::set<std::string> dropped_;   // upper case
  std::vector<KeyOnSchemaTable> keys_;
};

}  // namespace kestrel
