#pragma once
// "MgrKestrel /PROBE [/INI=<settings file>]": the night's write path tried, without a window, on the
// site's own servers and drivers. It logs on as the night does, makes a scratch Oracle user of its
// own (KESTREL_PROBE_<stamp>), works in it through the current schema, and drops it with
// everything in it at its end, also after a failure or a stop. Before that it foresees the night's
// length from rates measured there (probe/NightProbe.h). It writes nothing to SQL Server and
// neither reads nor writes the progress file.
//
//   ProbeCommand probe(ui, exeDir, hostName);
//   probe.Prepare(args, exePath);            // command line and settings file
//   probe.ctx().SetDrivers(...);             // drivers as the settings file's sections say
//   int status = probe.Run(std::cout, std::cerr);

#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "probe/EdgeProbe.h"
#include "shell/Context.h"

namespace kestrel {

class ProbeCommand {
 public:
  ProbeCommand(Ui& ui, const std::string& exeDir, const std::string& hostName, Clock clock = LocalNow);

  Context& ctx() { return ctx_; }
  // Reads the command line and the settings file (never written back) into the form and config.
  // A file that breaks RequireUnattendedSettings makes Run stop at once with status 2, saying why.
  void Prepare(const std::vector<std::string>& args, const std::string& exePath);
  // Runs the probes: progress lines on `out` as an unattended run prints them, then the summary;
  // errors on `err`. Writes the error-log file and, when the probes got to their end, the probe
  // report beside it. Returns 0 when every probe holds, 1 when one does not, 2 when the probe
  // cannot run (the reason on `err`), 130 or 143 after a stop signal.
  int Run(std::ostream& out, std::ostream& err);
  // True once Run has written its files (any thread).
  bool Finished() const { return finished_; }

  // The size of the CLOB whose edge is tried: 10 MB; a test may ask for less, to stay cheap.
  size_t clobEdgeBytes = kEdgeClobBytes;

 private:
  Context ctx_;
  std::string refusal_;      // why the settings file may not be used; "" when it may
  std::string derivation_;   // DerivationInEffect of the settings file
  std::string settingsPath_;  // beside which the scratch user's record lies
  double measureSeconds_ = 10;  // each rate of the night's estimate, [Probe] MeasureSeconds
  std::atomic<bool> finished_{false};
};

// True when the arguments (after the program path) ask for the probe.
bool IsProbeCommand(const std::vector<std::string>& args);

}  // namespace kestrel
