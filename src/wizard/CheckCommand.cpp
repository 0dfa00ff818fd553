#include "wizard/CheckCommand.h"

#include "base/TextUtil.h"
#include "catalogue/SnapshotExport.h"
#include "check/CheckAccounts.h"
#include "check/CheckReport.h"
#include "check/CheckScan.h"
#include "check/CheckSpace.h"
#include "connect/ConnectStep.h"
#include "shell/CommandLine.h"
#include "shell/ErrorLogFile.h"
#include "shell/RunReport.h"
#include "shell/UnattendedSettings.h"
#include "wizard/HeadlessCommand.h"
#include "wizard/Wizard.h"

namespace kestrel {

CheckCommand::CheckCommand(Ui& ui, const std::string& exeDir, const std::string& hostName, Clock clock)
    : ctx_(ui, exeDir, hostName, std::move(clock)) {}

bool IsCheckCommand(const std::vector<std::string>& args) {
  return ParseCommandLine(args).check;
}

void CheckCommand::Prepare(const std::vector<std::string>& args, const std::string& exePath) {
  const HeadlessSettings settings = ReadHeadlessSettings(ctx_, args, exePath);
  makeSnapshots_ = settings.commandLine.makeSnapshots;
  refusal_ = settings.refusal;
  derivation_ = settings.derivation;
}

int CheckCommand::Run(std::ostream& out, std::ostream& err) {
  HeadlessConsole console(ctx_, out, derivation_, ctx_.form.cbConnectORA.Checked());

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
      console.Finish();
      const CheckFiles files = WriteCheckReport(*result, *log, console.Facts());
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
