#pragma once
// The behaviour of the window TfMain, free of Qt Widgets: creation, first paint, Process,
// navigation, close. The Qt window forwards its events here and shows what escapes as errors
// (kestrel::EAbort shows nothing). Headless use: build a Context on any Ui, a Wizard on it, call
// FormCreate, then FormPaint as the first paint would; Ui::CloseWindow is expected to call
// FormClose.

#include <memory>
#include <string>
#include <vector>

#include "shell/Context.h"

namespace kestrel {

class IniFile;

// The application title: error boxes carry it.
inline constexpr const char* kApplicationTitle = "TESSARON\u2122 SQL To Oracle migrator";
// The window's caption.
inline constexpr const char* kWindowCaption =
    "TESSARON\u2122"
    "5.5 SQL To Oracle migrator";

class Wizard {
 public:
  // Binds pc's page change to pcChange and the Oracle session's after-connect statements.
  explicit Wizard(Context& ctx);
  ~Wizard();

  // Reads the command line (arguments after the program path) and the settings file, and puts the
  // stored values into the form. exePath: full path of the running executable.
  void FormCreate(const std::vector<std::string>& args, const std::string& exePath);
  // First-paint actions ("/VTD", then "/A" ending in Ui::CloseWindow); acts once. Errors leave
  // it (the run stops there and the window stays open).
  void FormPaint();
  // The close sequence: error-log file and report (with the run's summary on standard output in an
  // unattended run), both connections closed, every setting written.
  // Returns false, doing nothing, while a run is under way (the close is refused). Throws (close
  // abandoned, window stays open) when a file cannot be written.
  bool FormClose();
  // Process on the page shown. Does nothing while a run is under way.
  void bProcessClick();
  // Back (next == false) or Next, with wrap-around and hidden-tab skipping. Ignored while busy.
  void bNavigoButtonClick(bool next);
  // Active page changed: the tablespace list on the Create page.
  void pcChange();
  // The snapshot export. Ignored while busy.
  void lMirotekClick();

  // A Process run (or first-paint run) is under way: Process, Back, Next and closing must not start.
  bool Busy() const { return busy_ > 0; }

  bool FFirstPaint = false;
  bool FMakeSnapshots = false;
  bool FAutoRun = false;
  std::string FIniFileName;

  // The path of the last error-log file written, "" when none was.
  const std::string& LastErrorLogFile() const { return lastErrorLog_; }

 private:
  // The dispatch on the page shown, without the busy check.
  void Process();

  Context& ctx_;
  std::string lastErrorLog_;
  std::unique_ptr<IniFile> FIni;
  int busy_ = 0;
};

}  // namespace kestrel
