#include "probe/StructureColumns.h"

#include "shell/Context.h"

namespace kestrel {

std::vector<StructureColumn> ReadStructureColumns(Context& ctx) {
  std::vector<StructureColumn> columns;
  VirtualTable& vt = ctx.vtMetaData;
  ctx.OpenSnapshot("MigrateTableStructures.vtd", "TableName;ZapSt");
  for (; !vt.Eof(); vt.Next())
    columns.push_back({vt.FieldByName("TableName").AsString(), vt.FieldByName("FieldName").AsString(),
                       vt.FieldByName("ORADataType").AsString(), vt.FieldByName("ORASize").AsString(),
                       vt.FieldByName("ORADec").AsString()});
  ctx.CloseSnapshot();
  return columns;
}

}  // namespace kestrel
