#pragma once
// The behaviour of the window TfMain, free of Qt Widgets: creation, first paint, Process,
// navigation, close. The Qt window forwards its events here and shows what escapes as errors
// (kestrel::EAbort shows nothing). Headless use: build a Context on any Ui, a Wizard on it, call
// FormCreate, then FormPaint as the first paint would; Ui::CloseWindow is expected to call
// FormClose.
//
// What a run leaves for a scheduler: ExitStatus() when the window has closed; a journal of the
// run log beside the error-log file while it runs; a stop signal honoured at the next row or
// statement boundary (RunStopped), or, when the window's thread does not get there in time,
// finished from the signal's thread (AwaitStop).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/ConsoleProgress.h"
#include "shell/Context.h"
#include "shell/RunJournal.h"
#include "shell/RunReport.h"
#include "shell/Settings.h"

namespace kestrel {

class IniFile;

// The application title: error boxes carry it.
inline constexpr const char* kApplicationTitle = "TESSARON\u2122 SQL To Oracle migrator";
// Exit statuses of the program.
inline constexpr int kExitOk = 0;          // finished, no error entry in the run log
inline constexpr int kExitFailures = 1;    // finished with error entries (failed statements or rows)
inline constexpr int kExitRunStopped = 2;  // an error stopped the unattended run
inline constexpr int kExitRecordNotWritten =
    3;                                        // the error-log file or the settings file could not be written
inline constexpr int kExitInterrupted = 130;  // stopped by SIGINT
inline constexpr int kExitTerminated = 143;   // stopped by SIGTERM or SIGHUP
// The exit status of a stop by `signal`.
int StopExitStatus(int signal);
// "To finish this run<when>: MgrKestrel /A /RESUME /INI=<settings file>", `when` as
// " after mending the cause" or empty.
std::string FinishCommandText(const std::string& settingsPath, std::string_view when = {});
// "Stopped by <signal>. To finish this run: MgrKestrel /A /RESUME /INI=<settings file>".
std::string ResumeHint(int signal, const std::string& settingsPath);
// "To finish this run after mending the cause: MgrKestrel /A /RESUME /INI=<settings file>": the
// next step after an error stopped an unfinished run, in the window as on the console.
std::string ErrorStopHint(const std::string& settingsPath);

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
  // stored values into the form. exePath: full path of the running executable. An unattended run
  // tells its progress on `console` (standard output by default). An unattended run whose settings
  // file breaks RequireUnattendedSettings does nothing at its first paint but tell why (run log,
  // standard error), close and end with kExitRunStopped, leaving the file as it was; the window
  // shows an error box here when an existing file cannot be read. Throws UsageError.
  void FormCreate(const std::vector<std::string>& args, const std::string& exePath,
                  std::ostream& console = std::cout);
  // First-paint actions ("/VTD", then "/A" ending in Ui::CloseWindow); acts once. Errors leave
  // it (the run stops there and the window stays open), except where nobody watches (see
  // NobodyWatches): there the error is logged as "Error: " + message, printed on standard error,
  // and the window closes.
  void FormPaint();
  // The close sequence: rows kept back for arrays sent, the error-log file (not again when a retried
  // close finds the run log as it was written), every setting, the report, both connections closed.
  // Returns false, doing nothing, while a run is under way (the close is refused). Throws (close
  // abandoned, window stays open) when a file cannot be written, except where nobody waits for
  // the window (nobody watches, or a stop signal came): there the close goes on, the error and the
  // whole run log go to standard error, and ExitStatus() tells kExitRecordNotWritten.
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

  // The program's exit status as things stand: kExitRecordNotWritten when the last close could
  // not write the error-log file or the settings; StopExitStatus after a stop signal;
  // kExitRunStopped when an error stopped the unattended run; kExitFailures when the run log holds
  // error entries (RunLog::Failures); kExitOk otherwise.
  int ExitStatus() const;
  // An unattended run that no one can see: "/A" on a headless Ui. No box may wait for a person.
  bool NobodyWatches() const;
  // What an error box would have said, where nobody watches: "Error: " + text into the run log
  // (RunLog::Error) and on standard error.
  void ReportError(const std::string& text);
  // An error the window shows in its box: "Error: " + text into the run log (RunLog::Error), so
  // the error-log file, the report and the exit status hold it as well.
  void ErrorShown(const std::string& text) {
    ctx_.FLog.Error(text);
    CountProcessFailures();
  }

  // On the window's thread, after a stop signal: when no run is under way, the program stops as a
  // run would (see RunStopped); a run under way stops at its next boundary by itself.
  void StopBySignal();
  // On the signal's thread: requests the stop, then waits `grace` for the window's thread to
  // start closing. When it does, waits `grace` more for it to finish and returns nothing (the
  // window's thread ends the program). When it does not, finishes the run from here: "Stopped
  // by signal <name>" and the finish banner into the journal, the error-log file written from
  // the journal, the journal removed, the settings written as last taken; returns the status the
  // process must end with now (the window's thread is never let into the close afterwards).
  std::optional<int> AwaitStop(int signal, std::chrono::milliseconds grace);

  bool FFirstPaint = false;
  bool FMakeSnapshots = false;
  bool FAutoRun = false;
  std::string FIniFileName;
  bool resume = false;  // "/RESUME"

  // The path of the last error-log file written, "" when none was.
  const std::string& LastErrorLogFile() const { return lastErrorLog_; }
  // After a close that wrote the record: the run's errors, by step, and where the error-log file
  // and the report are (RunErrorsText, then "Report: <path>"); "" when nothing was written.
  const std::string& ClosingText() const { return closingText_; }
  // The failures the last Process added to the run log (the error that stopped it included), and
  // the line the window shows of them: "Process: 1 error in the run log (the error log is written
  // at close)"; "no errors", "<n> errors". After an error that stopped it, with the run unfinished,
  // ". " and ErrorStopHint follow.
  int ProcessFailures() const { return processFailures_; }
  std::string ProcessFailuresText() const;
  // The short line the window shows beside Process: "Process: no errors", "Process: 1 error, see
  // the log", "Process: <n> errors, see the log", or, with no error but a progress file that could
  // not be started, "Process: cannot be resumed, see the log". ProcessLineDetail: the whole of it
  // (ProcessFailuresText, and the line about the progress file).
  std::string ProcessLine() const;
  std::string ProcessLineDetail() const;
  // After the window showed the error that stopped Process: ProcessFailuresText into the run log
  // when the Process added errors.
  void LogProcessFailures();

 private:
  // The dispatch on the page shown, without the busy check; an Oracle session found closed
  // says that Connect opens it.
  void Process();
  void Dispatch();
  // Runs a handler's work as a run under way. A stop signal ends the program here; an error in
  // the unattended run (`unattended`) is recorded, and where nobody watches it ends here as well.
  // Any other error leaves. Returns true when the work ended normally.
  bool Run(const std::function<void()>& work, bool unattended);
  // "Stopped by signal <name>", what was posted committed, the window closed.
  void EndByStop(int signal);
  // Copies the settings and the steps as they are now, for the signal's thread.
  void TakeSettings();
  // Brings the signal thread's copy of Copy Rows' account (and the steps) up to date.
  void TakeAccount();
  // Copies the steps and failures of the run log, for the signal's thread.
  void TakeSteps();
  // Writes the error-log file unless the one written last still holds the whole run log; returns
  // its path (nothing when the run log is empty). Throws as WriteErrorLogFile does.
  std::optional<std::string> WriteErrorLogOnce();
  // What stopped the run, for the report: "signal SIGTERM", "an error: <message>", "" when nothing did.
  std::string StopReason() const;
  // The error and the whole run log on standard error, for a close whose record could not be written.
  void DumpRunLog(const std::string& errors) const;
  struct Taken {
    std::vector<SettingValue> settings;
    std::string iniPath;
    bool resumable = false;  // a progress file is kept: a resume finishes the run
    RunFacts facts;
    RunAccount account;
  };
  std::optional<int> FinishHere(int signal, const Taken& taken);

  Context& ctx_;
  std::string lastErrorLog_;
  std::string closingText_;
  int processFailures_ = 0;
  std::optional<int> processBase_;  // the run log's failures when the last Process began
  bool processStopped_ = false;     // the last Process ended with an error
  // The progress file records work of a run that did not reach its end: /RESUME finishes it.
  bool Unfinished() const;
  // The next step for whoever finds the run stopped: the line into the run log and on standard error.
  void TellNextStep(const std::string& line);
  void CountProcessFailures();
  std::unique_ptr<IniFile> FIni;
  std::string settingsRefusal_;  // why the unattended run may not start; "" when it may
  std::string derivation_;       // DerivationInEffect of the settings file
  int busy_ = 0;
  bool runStopped_ = false;
  std::string stopError_;   // the error that stopped the unattended run
  bool stopEnded_ = false;  // EndByStop has run
  size_t loggedLines_ = 0;  // run-log lines when lastErrorLog_ was written
  bool recordNotWritten_ = false;
  bool progressBegun_ = false;  // the progress file is started or taken up, or could not be
  std::string processNote_;     // the last Process's word that its run cannot be resumed
  bool pageProcessed_[4] = {};  // a Process ran on the page (indexed by Page)
  bool nothingLeft_ = false;    // the resumed run had finished: a page's first Process does nothing
  RunJournal journal_;
  std::unique_ptr<ConsoleProgress> console_;

  // Shared with the signal's thread.
  std::mutex shared_;
  std::condition_variable closeChanged_;
  Taken taken_;
  bool uiClosing_ = false;
  bool uiClosed_ = false;
  bool signalFinishing_ = false;
};

}  // namespace kestrel
