#pragma once
// What the commands that run without a window (/CHECK, /PROBE) share: the command line and the
// settings file read as an unattended run reads them, and the console that follows the run from
// its start banner on.
//
//   HeadlessSettings settings = ReadHeadlessSettings(ctx, args, exePath);   // in Prepare
//   HeadlessConsole console(ctx, out, settings.derivation, withOracle);      // at the top of Run
//   ... console.Facts() ... console.Finish() ... WriteXxxReport(..., console.Facts())

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "check/CheckReport.h"
#include "shell/CommandLine.h"
#include "shell/ConsoleProgress.h"
#include "shell/Context.h"
#include "shell/IniFile.h"

namespace kestrel {

struct HeadlessSettings {
  CommandLine commandLine;
  std::string path;        // the settings file
  std::string refusal;     // why the file may not be used (RequireUnattendedSettings); "" when it may
  std::string derivation;  // DerivationInEffect of the file
};

// Reads the command line and the settings file (never written back) into ctx's form and config.
// Nobody watches such a command either: a file that breaks RequireUnattendedSettings is read all
// the same and its refusal kept, for the run to stop at once with it. Throws UsageError for an
// argument that is no switch. `ownKeys` reads the command's own keys from the same file; a
// SettingsFileError it throws is kept as the refusal, as an unattended file's is.
HeadlessSettings ReadHeadlessSettings(Context& ctx, const std::vector<std::string>& args,
                                      const std::string& exePath,
                                      const std::function<void(const IniFile&)>& ownKeys = {});

// Progress lines on `out` as an unattended run prints them: binds the run log's steps and the
// steps' repaints to a ConsoleProgress, writes the start banner, then logs and prints the
// derivation line. Unbinds them again when it ends.
class HeadlessConsole {
 public:
  // `withOracle`: the facts name the Oracle connection (its host, port, SID and schema owner).
  HeadlessConsole(Context& ctx, std::ostream& out, const std::string& derivation, bool withOracle);
  ~HeadlessConsole();
  HeadlessConsole(const HeadlessConsole&) = delete;
  HeadlessConsole& operator=(const HeadlessConsole&) = delete;

  ConsoleProgress& Progress() { return console_; }
  // The run's facts for the report's head: its start and connections, and after Finish its end.
  const CheckRunFacts& Facts() const { return facts_; }
  // The run's finish (the run log's last step record) and its duration, into the facts.
  void Finish();

 private:
  Context& ctx_;
  ConsoleProgress console_;
  CheckRunFacts facts_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace kestrel
