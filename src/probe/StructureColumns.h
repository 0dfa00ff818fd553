#pragma once
// The columns of the structure snapshot ("MigrateTableStructures.vtd"), as Create Tables reads
// them: for the probes that look at the types the catalogue uses and the columns as created.

#include <string>
#include <vector>

namespace kestrel {

class Context;

struct StructureColumn {
  std::string table;  // as the snapshot writes it
  std::string field;
  std::string type;  // ORADataType, ORASize, ORADec, as read
  std::string size;
  std::string dec;
};

// Every column, by table and then by the catalogue's column order. Throws what opening the
// snapshot throws.
std::vector<StructureColumn> ReadStructureColumns(Context& ctx);

}  // namespace kestrel
