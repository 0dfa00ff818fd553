#include "handoff/ClientSettings.h"

#include <stdexcept>

#include "shell/Context.h"
#include "shell/IniFile.h"

namespace kestrel {

void TessaronIniStep(Context& ctx) {
  Form& f = ctx.form;
  IniFile ini(f.beMigrateTessaronIni.Text());
  try {
    // One rewrite, in the file's own encoding: never half a file, never a mixed one.
    ini.WriteStrings({{"Database", "ServerName", ctx.orasORA.Server},
                      {"Database", "DataBaseName", f.eORADatabaseName.Text()}});
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(
        std::string(e.what()) +
        " (the client settings file named by MigrateTessaronIniText in the settings file)");
  }
  f.cbMigrateTessaronIniDone.SetChecked(true);
}

}  // namespace kestrel
