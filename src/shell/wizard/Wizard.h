#pragma once
// The behaviour of the window TfMain, free of Qt Widgets: creation, first paint, Process,
// navigation, close. The Qt window forwards its events here and shows what escapes as errors.

#include <memory>
#include <string>
#include <vector>

#include "shell/Context.h"

namespace kestrel {

class IniFile;

class Wizard {
 public:
  explicit Wizard(Context& ctx);
  ~Wizard();

  // Reads the command line (arguments after the program path) and the settings file, and puts the
  // stored values into the form. exePath: full path of the running executable.
  void FormCreate(const std::vector<std::string>& args, const std::string& exePath);
  // First-paint actions ("/VTD", then "/A"); acts once. Errors leave it (the run stops there).
  void FormPaint();
  // The close sequence: error-log file, both connections closed, every setting written.
  // Throws (close abandoned, window stays open) when a file cannot be written.
  void FormClose();
  // Process on the page shown. Does nothing while a run is under way.
  void bProcessClick();
  // Back (next == false) or Next, with wrap-around and hidden-tab skipping. Ignored while busy.
  void bNavigoButtonClick(bool next);
  // Active page changed: the tablespace list on the Create page.
  void pcChange();
  // The snapshot export.
  void lMirotekClick();

  // A Process run (or first-paint run) is under way: Process, Back, Next and closing must not start.
  bool Busy() const { return busy_ > 0; }

  bool FFirstPaint = false;
  bool FMakeSnapshots = false;
  bool FAutoRun = false;
  std::string FIniFileName;

 private:
  Context& ctx_;
  std::unique_ptr<IniFile> FIni;
  int busy_ = 0;
};

}  // namespace kestrel
