#include "wizard/ProbeCommand.h"

#include <optional>

#include "base/TextUtil.h"
#include "connect/ConnectStep.h"
#include "probe/EdgeProbe.h"
#include "probe/NightProbe.h"
#include "probe/NightRates.h"
#include "probe/ProbeReport.h"
#include "probe/ScratchAccount.h"
#include "probe/ServerBehaviourProbe.h"
#include "probe/TableProbe.h"
#include "shell/CommandLine.h"
#include "shell/ErrorLogFile.h"
#include "shell/RunReport.h"
#include "shell/UnattendedSettings.h"
#include "wizard/HeadlessCommand.h"
#include "wizard/Wizard.h"

namespace kestrel {

ProbeCommand::ProbeCommand(Ui& ui, const std::string& exeDir, const std::string& hostName, Clock clock)
    : ctx_(ui, exeDir, hostName, std::move(clock)) {
  // The night's log-on: its session statements (length semantics, date formats) run after it.
  BindConnectEvents(ctx_);
}

bool IsProbeCommand(const std::vector<std::string>& args) {
  return ParseCommandLine(args).probe;
}

void ProbeCommand::Prepare(const std::vector<std::string>& args, const std::string& exePath) {
  const HeadlessSettings settings = ReadHeadlessSettings(
      ctx_, args, exePath, [this](const IniFile& ini) { measureSeconds_ = ReadMeasureSeconds(ini); });
  settingsPath_ = settings.path;
  refusal_ = settings.refusal;
  derivation_ = settings.derivation;
}

int ProbeCommand::Run(std::ostream& out, std::ostream& err) {
  // The report names Oracle's connection: the probe always makes it.
  HeadlessConsole console(ctx_, out, derivation_, true);
  console.Progress().FollowAccount(&ctx_.account);
  const auto say = [&](const std::string& line) {
    ctx_.FLog.LogLine(line);
    out << line << "\n";
  };

  int status = kExitOk;
  ProbeResult result;
  bool ended = false;  // the probes got to their end: the report is written
  std::optional<ScratchAccount> scratch;
  try {
    if (!refusal_.empty()) throw SettingsFileError(refusal_);
    ctx_.FLog.UnframedStepStart("Connect");
    ConnectSqlServer(ctx_);
    if (!ctx_.mscSQL.Connected())
      throw std::runtime_error("SQL Server not reached (" + ctx_.form.eSQLServer.Text() + ")");
    // The probe is nothing without Oracle, whatever the Connect page's box says.
    ConnectOracle(ctx_);
    if (!ctx_.orasORA.Connected())
      throw std::runtime_error("Oracle not reached (" + ctx_.orasORA.Server + ")");
    ctx_.FLog.UnframedStepFinish("Connect");

    RequireProbePrivileges(ctx_);
    for (const std::string& line : TidyScratchUsers(ctx_, ScratchRecordPath(settingsPath_))) {
      result.notes.push_back(line);
      say(line);
    }
    const std::string tablespace = ScratchTablespace(ctx_);
    scratch.emplace(ctx_, ScratchRecordPath(settingsPath_), ScratchUserName(FileTimestamp(ctx_.FLog.Now())));
    scratch->Create(tablespace);
    result.scratchUser = scratch->Name();
    say("Scratch user " + scratch->Name() + " made, with a quota on " + tablespace);
    // As the Migrate page's preamble points the night's session at the schema owner.
    ctx_.orasORA.SetSchema(scratch->Name());

    const std::set<std::string> created = ProbeCreateTables(ctx_, result);
    ProbeCopyRows(ctx_, created, result);
    ProbeColumnEdges(ctx_, result, clobEdgeBytes);
    ProbeServerBehaviours(ctx_, created, result);
    ProbeTheNight(ctx_, created, measureSeconds_, result, say);
    ended = true;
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
  // The scratch user goes whatever happened: after a failure, and after a stop too.
  if (scratch) {
    const std::string answer = scratch->Drop();
    Probe dropped;
    dropped.area = kScratchArea;
    dropped.subject = scratch->Name();
    dropped.tried = "drop user " + scratch->Name() + " cascade";
    dropped.answered = answer.empty() ? "dropped, with everything in it" : answer;
    dropped.expects = "the user and its tables gone";
    dropped.holds = answer.empty();
    if (answer.empty()) {
      say("Scratch user " + scratch->Name() + " dropped");
    } else {
      ctx_.FLog.Error("The scratch user " + scratch->Name() + " could not be dropped: " + answer +
                      "; the next probe drops it");
      err << "Error: the scratch user " << scratch->Name() << " could not be dropped: " << answer << "\n";
    }
    result.probes.push_back(std::move(dropped));
  }
  if (ended) status = result.Holds() ? kExitOk : kExitFailures;
  ctx_.mscSQL.Close();
  ctx_.orasORA.Close();
  try {
    const std::optional<std::string> log = WriteErrorLogFile(ctx_.FLog, ctx_.ExeDir);
    const std::string errors = RunErrorsText(FactsOf(ctx_.FLog), log.value_or(""));
    if (ended && log) {
      console.Finish();
      const CheckFiles files = WriteProbeReport(result, *log, console.Facts());
      out << ProbeSummaryText(result, errors, files.html) << std::flush;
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
