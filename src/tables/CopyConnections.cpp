#include "tables/CopyConnections.h"

#include "db/OraSessionStatements.h"
#include "shell/Context.h"

namespace kestrel {

void OpenLikeWindow(Context& ctx, MSConnection& sql) {
  sql.SetDriver(ctx.drivers.sqlServer);
  sql.Server = ctx.mscSQL.Server;
  sql.Database = ctx.mscSQL.Database;
  sql.Username = ctx.mscSQL.Username;
  sql.Password = ctx.mscSQL.Password;
  sql.ConnectionTimeout = ctx.mscSQL.ConnectionTimeout;
  sql.Open();
}

void OpenLikeWindow(Context& ctx, OraSession& ora, OraScript& script, const std::string& schema) {
  ora.SetDriver(ctx.drivers.oracle);
  ora.Server = ctx.orasORA.Server;
  ora.Username = ctx.orasORA.Username;
  ora.Password = ctx.orasORA.Password;
  ora.Mode = ctx.orasORA.Mode;
  ora.AfterConnect = [&script] {
    for (const std::string& statement : OraSessionStatements()) {
      script.SetText(statement);
      script.Execute();
    }
  };
  ora.Open();
  ora.SetSchema(schema);
}

}  // namespace kestrel
