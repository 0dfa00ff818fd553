#include "wizard/HeadlessCommand.h"

#include "shell/DerivationSettings.h"
#include "shell/RunReport.h"
#include "shell/Settings.h"
#include "shell/UnattendedSettings.h"

namespace kestrel {

HeadlessSettings ReadHeadlessSettings(Context& ctx, const std::vector<std::string>& args,
                                      const std::string& exePath,
                                      const std::function<void(const IniFile&)>& ownKeys) {
  HeadlessSettings s;
  s.commandLine = ParseCommandLine(args);
  s.path = SettingsFilePath(s.commandLine, exePath);
  IniFile ini(s.path, IniFile::Permissions::OwnerOnly);
  try {
    RequireUnattendedSettings(ini);
    if (ownKeys) ownKeys(ini);
  } catch (const SettingsFileError& e) {
    s.refusal = e.what();
  }
  LoadSettings(ini, ctx.form);
  ctx.config = Config::Read(ini);
  s.derivation = DerivationInEffect(ini);
  return s;
}

HeadlessConsole::HeadlessConsole(Context& ctx, std::ostream& out, const std::string& derivation,
                                 bool withOracle)
    : ctx_(ctx), console_(out, ctx.sb) {
  ctx_.FLog.OnStep = [this](const StepRecord& step) { console_.Step(step); };
  ctx_.relay.OnDrawn = [this](bool) { console_.Repainted(); };
  ctx_.FLog.StartBanner();
  facts_.started = Timestamp(ctx_.FLog.Steps().back().start);
  started_ = ctx_.FLog.Steps().back().started;
  const Form& f = ctx_.form;
  facts_.sqlServer = f.eSQLServer.Text() + ", database " + f.eSQLDatabase.Text();
  if (withOracle)
    facts_.oracle = f.eORAHost.Text() + ":" + f.eORAPort.Text() + ":" + f.eORASID.Text() + ", schema " +
                    f.eORADatabaseName.Text();
  ctx_.FLog.LogLine(derivation);
  out << derivation << "\n";
}

HeadlessConsole::~HeadlessConsole() {
  ctx_.FLog.OnStep = nullptr;
  ctx_.relay.OnDrawn = nullptr;
}

void HeadlessConsole::Finish() {
  facts_.finished = Timestamp(ctx_.FLog.Steps().back().finish);
  facts_.duration =
      Duration(std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
}

}  // namespace kestrel
