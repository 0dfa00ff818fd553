#include "support/BackendContext.h"

namespace kestrel {

void OpenOnBackend(TestContext& t, ComponentBackend& backend) {
  const ConnectParams p = backend.Params();
  t.ctx.SetDrivers({&backend.driver(), &t.sqlServer, &t.catalogue});
  t.ctx.orasORA.Server = p.server;
  t.OpenOracle(p.username, p.password);
  t.OpenSqlServer();
}

void CloseOnBackend(TestContext& t, ComponentBackend& backend) {
  t.ctx.orasORA.Close();
  backend.Release();
}

}  // namespace kestrel
