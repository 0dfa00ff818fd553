#pragma once
// "MgrKestrel /CHECK [/VTD] [/INI=<settings file>]": the read-only pre-flight check, run without a
// window. It reads the settings file and the snapshot files as "/A" does ("/VTD" exports them
// first), connects with the Connect page's values (SQL Server always, Oracle when ConnectORA is
// set), reads every table Copy Rows would copy and predicts what Oracle would refuse; it writes
// nothing to either server.
//
//   CheckCommand check(ui, exeDir, hostName);
//   check.Prepare(args, exePath);            // command line and settings file
//   check.ctx().SetDrivers(...);             // drivers as the settings file's sections say
//   int status = check.Run(std::cout, std::cerr);

#include <atomic>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "shell/Context.h"

namespace kestrel {

class CheckCommand {
 public:
  CheckCommand(Ui& ui, const std::string& exeDir, const std::string& hostName, Clock clock = LocalNow);

  Context& ctx() { return ctx_; }
  // Reads the command line and the settings file (never written back) into the form and config.
  // A file that breaks RequireUnattendedSettings makes Run stop at once with status 2, saying why.
  void Prepare(const std::vector<std::string>& args, const std::string& exePath);
  // Runs the check: progress lines on `out` as an unattended run prints them, then the summary;
  // errors on `err`. Writes the error-log file and, when the check got to its end, the check
  // report beside it. Returns 0 when nothing would be refused or fail, 1 when something would, 2
  // when an error stopped the check, 130 or 143 after a stop signal.
  int Run(std::ostream& out, std::ostream& err);
  // True once Run has written its files (any thread).
  bool Finished() const { return finished_; }

  // Bytes of key records held in memory per key before spilling to a temporary file.
  size_t keyMemoryLimit = size_t{32} << 20;

 private:
  Context ctx_;
  bool makeSnapshots_ = false;
  std::string refusal_;  // why the settings file may not be used (RequireUnattendedSettings); "" when it may
  std::string derivation_;  // DerivationInEffect of the settings file
  std::atomic<bool> finished_{false};
};

// True when the arguments (after the program path) ask for the check.
bool IsCheckCommand(const std::vector<std::string>& args);

}  // namespace kestrel
