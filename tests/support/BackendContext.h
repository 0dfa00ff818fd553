#pragma once
// A TestContext whose Oracle side is a component backend (the stand-in, SQLite through ODBC, ...)
// and whose SQL Server side is the test double:
//
//   OpenOnBackend(t, backend);    // drivers set, orasORA logged on with backend.Params(), mscSQL open
//   CopyRowsStep(t.ctx);
//   CloseOnBackend(t, backend);   // orasORA closed, then the backend's set-up connection

#include "support/ComponentBackend.h"
#include "support/TestContext.h"

namespace kestrel {

void OpenOnBackend(TestContext& t, ComponentBackend& backend);
void CloseOnBackend(TestContext& t, ComponentBackend& backend);

}  // namespace kestrel
