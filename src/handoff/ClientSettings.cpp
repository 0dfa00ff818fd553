#include "handoff/ClientSettings.h"

#include "shell/Context.h"
#include "shell/IniFile.h"

namespace kestrel {

void TessaronIniStep(Context& ctx) {
  Form& f = ctx.form;
  IniFile ini(f.beMigrateTessaronIni.Text());
  ini.WriteString("Database", "ServerName", ctx.orasORA.Server);
  ini.WriteString("Database", "DataBaseName", f.eORADatabaseName.Text());
  f.cbMigrateTessaronIniDone.SetChecked(true);
}

}  // namespace kestrel
