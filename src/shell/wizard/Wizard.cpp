#include "shell/wizard/Wizard.h"

#include <cstdio>

#include "accounts/CreateStep.h"
#include "catalogue/SnapshotExport.h"
#include "db/ConnectStep.h"
#include "handoff/ClientLaunch.h"
#include "handoff/ClientSettings.h"
#include "programmability/OraInterActives.h"
#include "programmability/OraObjects.h"
#include "programmability/SupportObjects.h"
#include "programmability/Validation.h"
#include "shell/CommandLine.h"
#include "shell/ErrorLogFile.h"
#include "shell/IniFile.h"
#include "shell/Machine.h"
#include "shell/RunReport.h"
#include "shell/Settings.h"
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

Wizard::Wizard(Context& ctx) : ctx_(ctx) {
  ctx_.form.pc.OnChange = [this](Page) { pcChange(); };
  BindConnectEvents(ctx_);
}

Wizard::~Wizard() = default;

void Wizard::FormCreate(const std::vector<std::string>& args, const std::string& exePath) {
  FFirstPaint = true;
  FMakeSnapshots = false;
  FAutoRun = false;
  FIniFileName = DefaultIniPath(exePath);
  CommandLine cl = ParseCommandLine(args);
  FAutoRun = cl.autoRun;
  FMakeSnapshots = cl.makeSnapshots;
  // An empty "/INI=" keeps the default file; a relative path is taken from the current folder
  // now, so the file stays the same whatever the folder later is.
  if (!cl.iniFileName.empty()) FIniFileName = AbsolutePath(cl.iniFileName);
  // The file holds passwords as typed.
  FIni = std::make_unique<IniFile>(FIniFileName, IniFile::Permissions::OwnerOnly);
  LoadSettings(*FIni, ctx_.form);
  ctx_.config = Config::Read(*FIni);
}

void Wizard::FormPaint() {
  if (!FFirstPaint) return;
  // Cleared first: paints that arrive while the actions pump messages must not start them again.
  FFirstPaint = false;
  {
    BusyGuard guard(busy_);
    if (FMakeSnapshots) kestrel::lMirotekClick(ctx_);
    if (!FAutoRun) return;
    for (Page page : {Page::tsConnect, Page::tsCreate, Page::tsMigrate, Page::tsFinish}) {
      ctx_.form.pc.SetActivePage(page);
      Process();
    }
  }
  ctx_.ui.CloseWindow();
}

bool Wizard::FormClose() {
  if (Busy()) return false;
  if (auto path = WriteErrorLogFile(ctx_.FLog, ctx_.ExeDir)) {
    lastErrorLog_ = *path;
    // Exit status for now: whether anything failed.
    const ReportFiles report =
        WriteRunReport(ctx_.FLog, ctx_.account, *path, ctx_.FLog.Failures() > 0 ? 1 : 0);
    if (FAutoRun) std::fputs(RunSummaryText(ctx_.account, report.html).c_str(), stdout);
  }
  ctx_.mscSQL.Close();
  ctx_.orasORA.Close();
  if (!FIni) FIni = std::make_unique<IniFile>(FIniFileName, IniFile::Permissions::OwnerOnly);
  SaveSettings(*FIni, ctx_.form);
  return true;
}

void Wizard::bProcessClick() {
  if (Busy()) return;
  BusyGuard guard(busy_);
  Process();
}

void Wizard::Process() {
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

void Wizard::bNavigoButtonClick(bool next) {
  if (Busy()) return;
  ctx_.sb.Visible = false;
  ctx_.ui.Repaint(UiPart::StatusBar);
  PageControl& pc = ctx_.form.pc;
  int i = static_cast<int>(pc.ActivePage());
  for (int step = 0; step < 4; ++step) {
    i = (i + (next ? 1 : 3)) % 4;
    if (pc.TabVisible[i]) {
      pc.SetActivePage(static_cast<Page>(i));
      return;
    }
  }
}

void Wizard::pcChange() {
  if (ctx_.form.pc.ActivePage() != Page::tsCreate || !ctx_.orasORA.Connected()) return;
  OraQuery& list = ctx_.orasqTablespace;
  if (list.Active()) {
    list.Refresh();
  } else {
    list.Open();
    if (ctx_.form.eORATablespace.Text().empty()) ctx_.form.eORATablespace.SetText("USERS");
  }
}

void Wizard::lMirotekClick() {
  if (Busy()) return;
  BusyGuard guard(busy_);
  kestrel::lMirotekClick(ctx_);
}

}  // namespace kestrel
