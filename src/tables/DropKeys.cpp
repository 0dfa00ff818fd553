#include "tables/DropKeys.h"

#include <stdexcept>

#include "base/TextUtil.h"
#include "db/Errors.h"
#include "shell/Context.h"

namespace kestrel {

DropKeys::DropKeys(Context& ctx, const std::vector<std::string>& tables) : ctx_(ctx) {
  for (const std::string& table : tables) snapshot_.insert(UpperAscii(table));
  // An empty snapshot drops nothing: Oracle is not asked.
  if (tables.empty()) return;
  try {
    keys_ = KeysOnSchemaTables(ctx.orasORA);
  } catch (const OraSessionClosed&) {
    throw;  // Process says that Connect opens it
  } catch (const std::exception& e) {
    throw std::runtime_error(
        std::string("Create Tables: the foreign keys that reference the tables cannot be read, so no "
                    "table is dropped: ") +
        e.what());
  }
}

bool DropKeys::MayDrop(const std::string& table, const std::string& statement) {
  const std::string upper = UpperAscii(table);
  bool mayDrop = true;
  for (const KeyOnSchemaTable& key : keys_) {
    if (UpperAscii(key.referenced) != upper) continue;
    const bool ours = key.owner == key.referencedOwner && snapshot_.contains(UpperAscii(key.table));
    if (ours) continue;
    mayDrop = false;
    ctx_.FLog.ErrorEntry(statement,
                         "Table " + table + " is not dropped: foreign key " + key.owner + "." + key.name +
                             " of table " + key.owner + "." + key.table +
                             ", which is not one of the migration's tables, references it; a constraint "
                             "that is not the migration's is not dropped");
  }
  if (!mayDrop) return false;
  for (const KeyOnSchemaTable& key : keys_) {
    const std::string owner = UpperAscii(key.table);
    // A key of the table itself, or of a table dropped before, is not removed by this drop.
    if (UpperAscii(key.referenced) != upper || owner == upper || dropped_.contains(owner)) continue;
    ctx_.FLog.LogLine("Table " + table + ": dropping it removes foreign key " + key.name + " of table " +
                      key.table + "; Create RIs makes it again");
  }
  return true;
}

void DropKeys::Dropped(const std::string& table) {
  dropped_.insert(UpperAscii(table));
}

}  // namespace kestrel
