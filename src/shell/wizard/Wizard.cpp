#include "shell/wizard/Wizard.h"

#include "accounts/CreateStep.h"
#include "catalogue/SnapshotExport.h"
#include "db/ConnectStep.h"
#include "handoff/ClientLaunch.h"
#include "handoff/ClientSettings.h"
#include "programmability/OraInterActives.h"
#include "programmability/OraObjects.h"
#include "programmability/SupportObjects.h"
#include "programmability/Validation.h"
#include "tables/CopyRows.h"
#include "tables/CreateIndexes.h"
#include "tables/CreateRIs.h"
#include "tables/CreateTables.h"
#include "tables/MigratePreamble.h"

namespace kestrel {

namespace {
// Counts a run under way for as long as the guard lives.
struct BusyGuard {
  explicit BusyGuard(int& n) : n_(n) { ++n_; }
  ~BusyGuard() { --n_; }
  int& n_;
};
}  // namespace

class IniFile {};

Wizard::Wizard(Context& ctx) : ctx_(ctx) {}
Wizard::~Wizard() = default;

void Wizard::FormCreate(const std::vector<std::string>&, const std::string&) { FFirstPaint = true; }

void Wizard::FormPaint() {}

void Wizard::FormClose() {}

void Wizard::bProcessClick() {
  if (Busy()) return;
  BusyGuard guard(busy_);
  if (ctx_.FLog.Empty()) ctx_.FLog.StartBanner();
  Form& f = ctx_.form;
  switch (f.pc.ActivePage()) {  // read once
    case Page::tsConnect:
      ConnectStep(ctx_);
      break;
    case Page::tsCreate:
      CreateStep(ctx_);
      break;
    case Page::tsMigrate:
      MigratePreamble(ctx_);
      // Each box is read when the run reaches its step: unticking a later step while an
      // earlier one pumps messages keeps it from running.
      if (f.cbMigrateTablesCreateTables.Checked()) CreateTablesStep(ctx_);
      if (f.cbMigrateTablesCopyRows.Checked()) CopyRowsStep(ctx_);
      if (f.cbMigrateTablesCreateIndexes.Checked()) CreateIndexesStep(ctx_);
      if (f.cbMigrateTablesCreateRIs.Checked()) CreateRIsStep(ctx_);
      if (f.cbMigrateProgramSupportObjects.Checked()) SupportObjectsStep(ctx_);
      if (f.cbMigrateProgramSQLObjects.Checked()) OraObjectsStep(ctx_);
      if (f.cbMigrateProgramSQLis.Checked()) OraInterActivesStep(ctx_);
      if (f.cbMigrateValidation.Checked()) ValidationStep(ctx_);
      if (f.cbMigrateTessaronIni.Checked()) TessaronIniStep(ctx_);
      break;
    case Page::tsFinish:
      if (f.cbFinishTessaronExe.Checked()) FinishStep(ctx_);
      break;
  }
}

void Wizard::bNavigoButtonClick(bool) {}

void Wizard::pcChange() {}

void Wizard::lMirotekClick() { kestrel::lMirotekClick(ctx_); }

}  // namespace kestrel
