#include "catalogue/SnapshotExport.h"

#include "shell/Context.h"

namespace kestrel {

void lMirotekClick(Context&) {}
void SaveQuerySnapshot(Context&, MSQuery&, const std::string&) {}
void SaveUpgradeScript(Context&, const std::string&, unsigned, unsigned) {}

}  // namespace kestrel
