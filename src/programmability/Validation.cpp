#include "programmability/Validation.h"

#include "base/TextUtil.h"
#include "shell/Context.h"

namespace kestrel {

std::string GatherSchemaStatsBlock(const std::string& schema) {
  return "begin dbms_stats.gather_schema_stats('" + schema + "'); " + "end;";
}

std::string CompileSchemaBlock(const std::string& schema) {
  return "begin dbms_utility.compile_schema('" + schema + "',False); " + "end;";
}

void ValidationStep(Context& ctx) {
  Form& f = ctx.form;
  // The field is read anew for each statement: a pumped message may have changed it.
  auto schema = [&f] { return UpperAscii(f.eORADatabaseName.Text()); };
  ctx.ui.PumpMessages();
  {
    BusyCursor hourglass(ctx.ui);
    ctx.RunScript(GatherSchemaStatsBlock(schema()));
    for (int i = 0; i < 3; ++i) {
      ctx.ui.PumpMessages();
      ctx.RunScript(CompileSchemaBlock(schema()));
    }
    ctx.RunScript(kFillDashTablesBlock);
    f.cbMigrateValidationDone.SetChecked(true);
  }
  ctx.ui.PumpMessages();
}

}  // namespace kestrel
