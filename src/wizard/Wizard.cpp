#include "wizard/Wizard.h"

#include <csignal>
#include <cstdio>
#include <thread>

#include "accounts/CreateStep.h"
#include "base/FileIO.h"
#include "base/Machine.h"
#include "catalogue/SnapshotExport.h"
#include "connect/ConnectStep.h"
#include "db/Errors.h"
#include "handoff/ClientLaunch.h"
#include "handoff/ClientSettings.h"
#include "programmability/OraInterActives.h"
#include "programmability/OraObjects.h"
#include "programmability/SupportObjects.h"
#include "programmability/Validation.h"
#include "shell/CommandLine.h"
#include "shell/DerivationSettings.h"
#include "shell/ErrorLogFile.h"
#include "shell/IniFile.h"
#include "shell/LogOnWait.h"
#include "shell/RunReport.h"
#include "shell/Settings.h"
#include "shell/StatementWait.h"
#include "shell/UnattendedSettings.h"
#include "tables/CopyRows.h"
#include "tables/CreateIndexes.h"
#include "tables/CreateRIs.h"
#include "tables/CreateTables.h"
#include "tables/MigratePreamble.h"
#include "wizard/ResumeRun.h"

namespace kestrel {

namespace {
// Counts a run under way for as long as the guard lives.
struct BusyGuard {
  explicit BusyGuard(int& n) : n_(n) { ++n_; }
  ~BusyGuard() { --n_; }
  int& n_;
};
}  // namespace

Wizard::Wizard(Context& ctx) : ctx_(ctx), journal_(ctx.ExeDir, [&ctx] { return ctx.FLog.Now(); }) {
  ctx_.form.pc.OnChange = [this](Page) { pcChange(); };
  BindConnectEvents(ctx_);
  WaitForLogOnsWhilePainting(ctx_);
  WaitForStatementsWhilePainting(ctx_);
  // The journal keeps the run log's lines: on disk, not in memory.
  ctx_.FLog.KeepLinesIn(&journal_);
  // A report written from the signal's thread shows every table as it stood when it began or ended.
  ctx_.account.OnTableChange = [this] { TakeAccount(); };
  // ... and the run's start and its steps as they begin and end.
  ctx_.FLog.OnStep = [this](const StepRecord& step) {
    TakeSteps();
    if (console_) console_->Step(step);
  };
  ctx_.relay.OnDrawn = [this](bool pumped) {
    // Only a pump lets a person change a field in the middle of a run.
    if (pumped) TakeSettings();
    if (console_) console_->Repainted();
  };
}

Wizard::~Wizard() {
  ctx_.FLog.LetGoOfStore();
}

void Wizard::FormCreate(const std::vector<std::string>& args, const std::string& exePath,
                        std::ostream& console) {
  FFirstPaint = true;
  FMakeSnapshots = false;
  FAutoRun = false;
  const CommandLine cl = ParseCommandLine(args);
  FAutoRun = cl.autoRun;
  FMakeSnapshots = cl.makeSnapshots;
  resume = cl.resume;
  FIniFileName = SettingsFilePath(cl, exePath);
  // The file holds passwords as typed.
  FIni = std::make_unique<IniFile>(FIniFileName, IniFile::Permissions::OwnerOnly);
  settingsRefusal_.clear();
  if (FAutoRun) {
    try {
      RequireUnattendedSettings(*FIni);
    } catch (const SettingsFileError& e) {
      settingsRefusal_ = e.what();
    }
  } else if (std::optional<std::string> unreadable = UnreadableSettingsFile(*FIni)) {
    // Before the form shows: its fields hold the defaults, not what the file was meant to say.
    ctx_.ui.ShowErrorBox(*unreadable);
  }
  LoadSettings(*FIni, ctx_.form);
  ctx_.config = Config::Read(*FIni);
  derivation_ = DerivationInEffect(*FIni);
  // A refused run has no progress to tell: standard error says why.
  if (FAutoRun && settingsRefusal_.empty()) {
    console_ = std::make_unique<ConsoleProgress>(console, ctx_.sb);
    console_->FollowAccount(&ctx_.account);
    ctx_.OnTableCopied = [this](const std::string& table, long long rows, double seconds) {
      console_->TableCopied(table, rows, seconds);
    };
    ctx_.OnWaiting = [this](const std::string& statement, long long seconds) {
      console_->Waiting(statement, seconds);
    };
  }
  TakeSettings();
}

void Wizard::FormPaint() {
  if (!FFirstPaint) return;
  // Cleared first: paints that arrive while the actions pump messages must not start them again.
  FFirstPaint = false;
  if (!settingsRefusal_.empty()) {
    // Nothing runs: the record says why, and the close leaves the settings file as it is.
    if (ctx_.FLog.Empty()) ctx_.FLog.StartBanner();
    runStopped_ = true;
    ReportError(settingsRefusal_);
    ctx_.ui.CloseWindow();
    return;
  }
  const bool ended = Run(
      [this] {
        if (FMakeSnapshots) kestrel::lMirotekClick(ctx_);
        if (!FAutoRun) return;
        for (Page page : {Page::tsConnect, Page::tsCreate, Page::tsMigrate, Page::tsFinish}) {
          ctx_.form.pc.SetActivePage(page);
          Process();
        }
      },
      FAutoRun);
  if (ended && FAutoRun) ctx_.ui.CloseWindow();
}

bool Wizard::FormClose() {
  if (Busy()) return false;
  {
    std::unique_lock lock(shared_);
    // The signal's thread is finishing the run and ends the process in a moment: writing the same
    // files from here as well could only spoil them.
    if (signalFinishing_) {
      lock.unlock();
      while (true) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    uiClosing_ = true;
  }
  closeChanged_.notify_all();
  bool closed = false;
  struct Done {
    Wizard& w;
    bool& closed;
    ~Done() {
      // The window stays open: what is logged from now on is journaled again.
      if (!closed) w.journal_.Resume();
      {
        std::lock_guard lock(w.shared_);
        w.uiClosing_ = false;
        w.uiClosed_ = closed;
      }
      w.closeChanged_.notify_all();
    }
  } done{*this, closed};

  // Nobody will close the window a second time: the close must end the program whatever happens.
  const bool nobodyWaits = NobodyWatches() || ctx_.stop.Requested();
  recordNotWritten_ = false;
  std::string errors;
  // Rows still kept back for an array are accounted for before the record is written.
  ctx_.orasORA.FlushPending();
  std::optional<std::string> errorLog;
  try {
    errorLog = WriteErrorLogOnce();
  } catch (const std::exception& e) {
    recordNotWritten_ = true;
    if (!nobodyWaits) throw;
    errors += std::string("Error: ") + e.what() + "\n";
  }
  // The settings before the connections: a log-off that hangs must not cost them.
  if (!FIni) FIni = std::make_unique<IniFile>(FIniFileName, IniFile::Permissions::OwnerOnly);
  try {
    if (settingsRefusal_.empty()) SaveSettings(*FIni, ctx_.form);
  } catch (const std::exception& e) {
    recordNotWritten_ = true;
    if (!nobodyWaits) throw;
    errors += std::string("Error: ") + e.what() + "\n";
  }
  // The report last, so that its exit status is the one the program ends with.
  if (errorLog) {
    try {
      const ReportFiles report =
          WriteRunReport(ctx_.FLog, ctx_.account, *errorLog, ExitStatus(), StopReason());
      closingText_ = RunErrorsText(FactsOf(ctx_.FLog), *errorLog) + "Report: " + report.html + "\n";
      // A stopped run's next step, for the box the window shows as it closes.
      if (const int signal = ctx_.stop.Signal(); signal != 0 && Unfinished())
        closingText_ += ResumeHint(signal, FIniFileName) + "\n";
      else if ((runStopped_ || processStopped_) && Unfinished())
        closingText_ += ErrorStopHint(FIniFileName) + "\n";
      if (console_) console_->Print(RunSummaryText(FactsOf(ctx_.FLog), ctx_.account, *errorLog, report.html));
    } catch (const std::exception& e) {
      recordNotWritten_ = true;
      if (!nobodyWaits) throw;
      errors += std::string("Error: ") + e.what() + "\n";
    }
  }
  ctx_.mscSQL.Close();
  ctx_.orasORA.Close();
  if (!errors.empty()) DumpRunLog(errors);
  closed = true;
  return true;
}

std::optional<std::string> Wizard::WriteErrorLogOnce() {
  // A retried close (the one before was abandoned after the file was written) finds the run log as
  // it was written: the file stands, with its one finish banner.
  if (lastErrorLog_.empty() || ctx_.FLog.Count() != loggedLines_) {
    std::optional<std::string> path = WriteErrorLogFile(ctx_.FLog, ctx_.ExeDir);
    if (!path) return std::nullopt;
    lastErrorLog_ = *path;
    loggedLines_ = ctx_.FLog.Count();
  }
  // The error-log file holds the record now: no journal may claim a crash, nor start again
  // before this close is abandoned.
  journal_.Retire();
  return lastErrorLog_;
}

void Wizard::bProcessClick() {
  if (Busy()) return;
  processBase_ = ctx_.FLog.Failures();
  processNote_.clear();
  // However Process ends: the Done boxes tick at a step's end, errors or not, so the window tells
  // what the run log gained.
  struct Told {
    Wizard& w;
    ~Told() { w.CountProcessFailures(); }
  } told{*this};
  // An error that leaves Process leaves this true.
  processStopped_ = true;
  processStopped_ = !Run([this] { Process(); }, false);
}

void Wizard::CountProcessFailures() {
  if (processBase_) processFailures_ = ctx_.FLog.Failures() - *processBase_;
}

std::string Wizard::ProcessFailuresText() const {
  const std::string errors = processFailures_ == 0   ? std::string("no errors")
                             : processFailures_ == 1 ? std::string("1 error")
                                                     : std::to_string(processFailures_) + " errors";
  std::string text = "Process: " + errors + " in the run log (the error log is written at close)";
  if (processStopped_ && Unfinished())
    text += ". " + (ctx_.stop.Signal() != 0 ? FinishCommandText(FIniFileName) : ErrorStopHint(FIniFileName));
  return text;
}

std::string Wizard::ProcessLine() const {
  if (processFailures_ == 0)
    return processNote_.empty() ? "Process: no errors" : "Process: cannot be resumed, see the log";
  return "Process: " +
         (processFailures_ == 1 ? std::string("1 error") : std::to_string(processFailures_) + " errors") +
         ", see the log";
}

std::string Wizard::ProcessLineDetail() const {
  return processNote_.empty() ? ProcessFailuresText() : ProcessFailuresText() + "\n" + processNote_;
}

void Wizard::LogProcessFailures() {
  if (processFailures_ > 0) ctx_.FLog.LogLine(ProcessFailuresText());
}

void Wizard::Process() {
  try {
    Dispatch();
  } catch (const OraSessionClosed& e) {
    // Create and Migrate need the session that Connect opens: say so beside the platform's text.
    throw std::runtime_error(std::string(e.what()) +
                             ". The Oracle connection is not open: Process on the Connect page opens it.");
  }
}

void Wizard::Dispatch() {
  ctx_.stop.Check();  // between the pages of the unattended run
  if (ctx_.FLog.Empty()) {
    ctx_.FLog.StartBanner();
    // A site whose client derives passwords otherwise needs to see which values made them.
    if (!derivation_.empty()) ctx_.FLog.LogLine(derivation_);
    if (console_) console_->Print(derivation_ + "\n");
  }
  if (!progressBegun_) {
    try {
      nothingLeft_ = BeginProgress(ctx_, FIniFileName, resume) == ProgressStart::NothingLeft;
    } catch (const std::exception& e) {
      // An unattended night without its recovery file does not start, nor does a resume that
      // cannot read its file; in the window the run goes on without one.
      if (FAutoRun || resume) throw;
      processNote_ = std::string("This run cannot be resumed: ") + e.what();
      ctx_.FLog.LogLine(processNote_);
    }
    progressBegun_ = true;
    if (nothingLeft_ && console_) console_->Print(ctx_.FLog.Lines().back() + "\n");
  }
  Form& f = ctx_.form;
  const Page page = f.pc.ActivePage();  // read once
  const bool firstOfPage = !pageProcessed_[static_cast<int>(page)];
  pageProcessed_[static_cast<int>(page)] = true;
  // Only the first Process of each page takes up what the resumed run recorded.
  if (nothingLeft_ && firstOfPage) return;
  BeginPageProcess(ctx_, page, resume && firstOfPage);
  switch (page) {
    case Page::tsConnect:
      ctx_.FLog.UnframedStepStart("Connect");
      ConnectStep(ctx_);
      ctx_.FLog.UnframedStepFinish("Connect");
      break;
    case Page::tsCreate:
      RunCreatePage(ctx_, CreateStep);
      break;
    case Page::tsMigrate:
      MigratePreamble(ctx_);
      // Each box is read when the run reaches its step: unticking a later step while an
      // earlier one pumps messages keeps it from running.
      for (const auto& [box, step] : std::initializer_list<std::pair<const CheckBox&, void (*)(Context&)>>{
               {f.cbMigrateTablesCreateTables, CreateTablesStep},
               {f.cbMigrateTablesCopyRows, CopyRowsStep},
               {f.cbMigrateTablesCreateIndexes, CreateIndexesStep},
               {f.cbMigrateTablesCreateRIs, CreateRIsStep},
               {f.cbMigrateProgramSupportObjects, SupportObjectsStep},
               {f.cbMigrateProgramSQLObjects, OraObjectsStep},
               {f.cbMigrateProgramSQLis, OraInterActivesStep},
               {f.cbMigrateValidation, ValidationStep},
               {f.cbMigrateTessaronIni, TessaronIniStep},
           }) {
        if (!box.Checked()) continue;
        RunStep(ctx_, box, step);
        // A step hides the status bar at its end without repainting: show the window as it is.
        ctx_.ui.Repaint(UiPart::StatusBar);
      }
      break;
    case Page::tsFinish:
      if (f.cbFinishTessaronExe.Checked()) RunStep(ctx_, f.cbFinishTessaronExe, FinishStep);
      EndOfRun(ctx_);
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
  Run([this] { kestrel::lMirotekClick(ctx_); }, false);
}

bool Wizard::Run(const std::function<void()>& work, bool unattended) {
  try {
    BusyGuard guard(busy_);
    TakeSettings();
    ctx_.stop.Check();
    work();
    return true;
  } catch (const RunStopped& stopped) {
    EndByStop(stopped.signal);
  } catch (const std::exception& e) {
    // The signal wins over whatever the call it interrupted reports afterwards.
    if (ctx_.stop.Requested()) {
      EndByStop(ctx_.stop.Signal());
      return false;
    }
    if (!unattended) throw;
    runStopped_ = true;
    stopError_ = e.what();
    // Someone watches: the window's error box shows it and writes it into the run log.
    if (!NobodyWatches()) throw;
    ReportError(e.what());
    // Whoever finds the night stopped learns how to finish it, where a resume can.
    if (Unfinished()) TellNextStep(ErrorStopHint(FIniFileName));
    ctx_.ui.CloseWindow();
  }
  return false;
}

void Wizard::EndByStop(int signal) {
  // Once: a queued call of the signal that arrives after the run ended finds it done.
  if (stopEnded_) return;
  stopEnded_ = true;
  ctx_.FLog.LogLine("Stopped by signal " + SignalName(signal));
  // The next step for whoever finds the night stopped: a resume takes up what is recorded.
  if (ctx_.resume.Resumable()) TellNextStep(ResumeHint(signal, FIniFileName));
  // What was posted stays, as after an error in a table.
  try {
    ctx_.CommitIfInTransaction();
  } catch (const std::exception& e) {
    ctx_.FLog.LogLine(e.what());
  }
  ctx_.ui.CloseWindow();
}

void Wizard::TellNextStep(const std::string& line) {
  ctx_.FLog.LogLine(line);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void Wizard::StopBySignal() {
  if (Busy() || !ctx_.stop.Requested()) return;
  EndByStop(ctx_.stop.Signal());
}

std::string FinishCommandText(const std::string& settingsPath, std::string_view when) {
  return "To finish this run" + std::string(when) + ": MgrKestrel /A /RESUME /INI=" + settingsPath;
}

std::string ErrorStopHint(const std::string& settingsPath) {
  return FinishCommandText(settingsPath, " after mending the cause");
}

std::string ResumeHint(int signal, const std::string& settingsPath) {
  return "Stopped by " + SignalName(signal) + ". " + FinishCommandText(settingsPath);
}

bool Wizard::Unfinished() const {
  return ctx_.resume.Resumable();
}

int StopExitStatus(int signal) {
  // A hang-up ends the run as a termination request does.
  return signal == SIGINT ? kExitInterrupted : kExitTerminated;
}

int Wizard::ExitStatus() const {
  if (recordNotWritten_) return kExitRecordNotWritten;
  if (int signal = ctx_.stop.Signal()) return StopExitStatus(signal);
  if (runStopped_) return kExitRunStopped;
  return ctx_.FLog.Failures() > 0 ? kExitFailures : kExitOk;
}

std::string Wizard::StopReason() const {
  if (int signal = ctx_.stop.Signal()) return "signal " + SignalName(signal);
  if (runStopped_) return "an error: " + stopError_;
  return "";
}

bool Wizard::NobodyWatches() const {
  return FAutoRun && ctx_.ui.Headless();
}

void Wizard::ReportError(const std::string& text) {
  ctx_.FLog.Error(text);
  std::fprintf(stderr, "Error: %s\n", text.c_str());
  std::fflush(stderr);
}

namespace {
// The run log's text on standard error, with plain line ends.
void PrintWithoutCarriageReturns(std::string_view piece) {
  for (size_t cr; (cr = piece.find('\r')) != std::string_view::npos; piece.remove_prefix(cr + 1))
    std::fwrite(piece.data(), 1, cr, stderr);
  std::fwrite(piece.data(), 1, piece.size(), stderr);
}
}  // namespace

void Wizard::DumpRunLog(const std::string& errors) const {
  std::fputs(errors.c_str(), stderr);
  ctx_.FLog.ReadText(PrintWithoutCarriageReturns);
  std::fflush(stderr);
}

void Wizard::TakeSettings() {
  // A refused settings file stays as it is: nothing to write back.
  std::vector<SettingValue> values;
  if (settingsRefusal_.empty()) values = SettingValues(ctx_.form);
  RunFacts facts = FactsOf(ctx_.FLog);
  std::lock_guard lock(shared_);
  taken_.settings = std::move(values);
  taken_.iniPath = FIniFileName;
  taken_.facts = std::move(facts);
}

void Wizard::TakeAccount() {
  RunFacts facts = FactsOf(ctx_.FLog);
  std::lock_guard lock(shared_);
  taken_.account.SyncFrom(ctx_.account);
  taken_.facts = std::move(facts);
}

void Wizard::TakeSteps() {
  RunFacts facts = FactsOf(ctx_.FLog);
  const bool resumable = ctx_.resume.Resumable();
  std::lock_guard lock(shared_);
  taken_.facts = std::move(facts);
  taken_.resumable = resumable;
}

std::optional<int> Wizard::AwaitStop(int signal, std::chrono::milliseconds grace) {
  ctx_.stop.Request(signal);
  std::unique_lock lock(shared_);
  if (closeChanged_.wait_for(lock, grace, [this] { return uiClosing_ || uiClosed_; })) {
    if (closeChanged_.wait_for(lock, grace, [this] { return uiClosed_; })) return std::nullopt;
    // A close that hangs (a connection that will not close): the files it had to write are
    // written or being written; end all the same.
    return StopExitStatus(ctx_.stop.Signal());
  }
  signalFinishing_ = true;
  const Taken taken = taken_;
  lock.unlock();
  return FinishHere(ctx_.stop.Signal(), taken);
}

std::optional<int> Wizard::FinishHere(int signal, const Taken& taken) {
  // Only data this thread may read: the journal (locked), the copies taken, ExeDir and the clock.
  std::vector<std::string> ending = {"Stopped by signal " + SignalName(signal)};
  if (taken.resumable) {
    ending.push_back(ResumeHint(signal, taken.iniPath));
    std::fprintf(stderr, "%s\n", ending.back().c_str());
  }
  ending.insert(
      ending.end(),
      {kSeparatorLine, std::string("Kestrel Finish at: ") + Timestamp(ctx_.FLog.Now()), kSeparatorLine});
  journal_.Seal(ending);
  const TextSource text = [this](const TextSink& sink) { journal_.ReadText(sink); };
  std::string errors;
  try {
    const std::string path = WriteNewErrorLogFile(ctx_.ExeDir, ctx_.FLog.Now(), text);
    journal_.Remove();
    RunFacts facts = taken.facts;
    AddFinishBanner(facts, ctx_.FLog.Now());
    // The table under way stopped with the run.
    RunAccount account;
    account.SyncFrom(taken.account);
    if (TableAccount* table = account.Current(); table != nullptr && table->tableError.empty())
      table->tableError = "Stopped by signal " + SignalName(signal);
    WriteRunReport(facts, account, path, StopExitStatus(signal), "signal " + SignalName(signal));
  } catch (const std::exception& e) {
    errors += std::string("Error: ") + e.what() + "\n";
  }
  try {
    IniFile ini(taken.iniPath, IniFile::Permissions::OwnerOnly);
    if (!taken.settings.empty()) SaveSettings(ini, taken.settings);
  } catch (const std::exception& e) {
    errors += std::string("Error: ") + e.what() + "\n";
  }
  if (errors.empty()) return StopExitStatus(signal);
  std::fputs(errors.c_str(), stderr);
  text(PrintWithoutCarriageReturns);
  std::fflush(stderr);
  return kExitRecordNotWritten;
}

}  // namespace kestrel
