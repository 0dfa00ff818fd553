#include "wizard/CheckCommand.h"

#include "base/TextUtil.h"
#include "catalogue/SnapshotExport.h"
#include "check/CheckAccounts.h"
#include "check/CheckReport.h"
#include "check/CheckScan.h"
#include "check/CheckSpace.h"
#include "connect/ConnectStep.h"
#include "shell/CommandLine.h"
#include "shell/ConsoleProgress.h"
#include "shell/DerivationSettings.h"
#include "shell/ErrorLogFile.h"
#include "shell/IniFile.h"
#include "shell/RunReport.h"
#include "shell/Settings.h"
#include "shell/UnattendedSettings.h"
#include "wizard/Wizard.h"

namespace kestrel {

CheckCommand::CheckCommand(Ui& ui, const std::string& exeDir, const std::string& hostName, Clock clock)
    : ctx_(ui, exeDir, hostName, std::move(clock)) {}

bool IsCheckCommand(const std::vector<std::string>& args) {
  return ParseCommandLine(args).check;
}

void CheckCommand::Prepare(const std::vector<std::string>& args, const std::string& exePath) {
  const CommandLine cl = ParseCommandLine(args);
  makeSnapshots_ = cl.makeSnapshots;
  IniFile ini(SettingsFilePath(cl, exePath), IniFile::Permissions::OwnerOnly);
  // Nobody watches the check either: it never runs on the built-in defaults.
  refusal_.clear();
  try {
    RequireUnattendedSettings(ini);
  } catch (const SettingsFileError& e) {
    refusal_ = e.what();
  }
  LoadSettings(ini, ctx_.form);
  ctx_.config = Config::Read(ini);
  derivation_ = DerivationInEffect(ini);
}

int CheckCommand::Run(std::ostream& out, std::ostream& err) {
  ConsoleProgress console(out, ctx_.sb);
  ctx_.FLog.OnStep = [&console](const StepRecord& step) { console.Step(step); };
  ctx_.relay.OnDrawn = [&console](bool) { console.Repainted(); };
  ctx_.FLog.StartBanner();
  CheckRunFacts facts;
  facts.started = Timestamp(ctx_.FLog.Steps().back().start);
  const auto started = ctx_.FLog.Steps().back().started;
  const Form& f = ctx_.form;
  facts.sqlServer = f.eSQLServer.Text() + ", database " + f.eSQLDatabase.Text();
  if (f.cbConnectORA.Checked())
    facts.oracle = f.eORAHost.Text() + ":" + f.eORAPort.Text() + ":" + f.eORASID.Text() + ", schema " +
                   f.eORADatabaseName.Text();
  ctx_.FLog.LogLine(derivation_);
  out << derivation_ << "\n";

  int status = kExitOk;
  std::optional<CheckResult> result;
  try {
    if (!refusal_.empty()) throw SettingsFileError(refusal_);
    if (makeSnapshots_) lMirotekClick(ctx_);
    ctx_.FLog.UnframedStepStart("Connect");
    ConnectSqlServer(ctx_);
    if (!ctx_.mscSQL.Connected())
      throw std::runtime_error("SQL Server not reached (" + ctx_.form.eSQLServer.Text() + ")");
    if (ctx_.form.cbConnectORA.Checked()) {
      try {
        ConnectOracle(ctx_);
      } catch (const std::exception& e) {
        // The check goes on without Oracle's facts, but the error log holds one more entry.
        ctx_.FLog.LogLine(e.what());
        ctx_.FLog.CountFailure(e.what());
      }
    }
    ctx_.FLog.UnframedStepFinish("Connect");
    SpaceFacts space = ReadOracleFacts(ctx_);
    if (!space.note.empty()) {
      ctx_.FLog.LogLine(space.note);
      out << space.note << "\n";
    }
    // Oracle not reached is one line; the report says how names are judged then.
    if (space.oracleReached && !space.namesNote.empty()) {
      ctx_.FLog.LogLine(space.namesNote);
      out << space.namesNote << "\n";
    }
    CheckOptions options;
    options.charset.name = space.charset;
    options.names = NameLimitFor(space.compatible);
    options.schema = Trim(ctx_.form.eORADatabaseName.Text());
    options.keyMemoryLimit = keyMemoryLimit;
    result = ScanSource(ctx_, options);
    space.neededBytes = EstimatedBytes(*result);
    result->space = space;
    result->accounts = ForeseeCreate(ctx_, result->accountsNote);
    if (!result->accountsNote.empty()) {
      ctx_.FLog.LogLine(result->accountsNote);
      out << result->accountsNote << "\n";
    }
    status = result->Clean() ? kExitOk : kExitFailures;
  } catch (const RunStopped& stopped) {
    ctx_.FLog.LogLine("Stopped by signal " + SignalName(stopped.signal));
    status = StopExitStatus(stopped.signal);
  } catch (const std::exception& e) {
    if (ctx_.stop.Requested()) {
      ctx_.FLog.LogLine("Stopped by signal " + SignalName(ctx_.stop.Signal()));
      status = StopExitStatus(ctx_.stop.Signal());
    } else {
      ctx_.FLog.Error(e.what());
      err << "Error: " << e.what() << "\n";
      status = kExitRunStopped;
    }
  }
  ctx_.mscSQL.Close();
  ctx_.orasORA.Close();
  try {
    const std::optional<std::string> log = WriteErrorLogFile(ctx_.FLog, ctx_.ExeDir);
    const std::string errors = RunErrorsText(FactsOf(ctx_.FLog), log.value_or(""));
    if (result && log) {
      facts.finished = Timestamp(ctx_.FLog.Steps().back().finish);
      facts.duration =
          Duration(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      const CheckFiles files = WriteCheckReport(*result, *log, facts);
      out << CheckSummaryText(*result, errors, files.html) << std::flush;
    } else {
      out << errors << std::flush;
    }
  } catch (const std::exception& e) {
    err << "Error: " << e.what() << "\n";
    status = kExitRunStopped;
  }
  finished_ = true;
  return status;
}

}  // namespace kestrel
