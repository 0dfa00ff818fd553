#include "tables/MigratePreamble.h"

#include "shell/Context.h"

namespace kestrel {

void MigratePreamble(Context& ctx) {
  ctx.orasORA.SetSchema(ctx.form.eORADatabaseName.Text());
}

}  // namespace kestrel
