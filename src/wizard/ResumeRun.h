#pragma once
// The run's progress file as the wizard keeps it: started or taken up at the first Process, and
// each step run through it, so that a resumed run does only what is left. The steps themselves
// ask the Context's ResumePolicy about their tables; statements are asked about by the script
// executor.

#include <string>

#include "shell/Context.h"

namespace kestrel {

// What decides the work: the source server and database, the Oracle host, port and SID, the
// schema owner, and the content of every snapshot and script file the run reads. Passwords and
// step boxes are not part of it.
Fingerprint RunFingerprint(const Context& ctx);

enum class ProgressStart { Started, Resumed, NothingLeft };

// At the first Process of a program run, after the start banner. Without `resume`, a new progress
// file beside the settings file `settingsPath`. With it, the file is taken up and "Resumed from
// the run of <stamp>" logged; when that run finished, "Nothing left to do: the run of <stamp>
// finished" is logged and NothingLeft returned. Throws ResumeRefused (see ResumePolicy::Resume).
ProgressStart BeginProgress(Context& ctx, const std::string& settingsPath, bool resume);

// Before a Process on `page`: it resumes (`resuming`: the first Process of the page in a program
// started to resume), or it does the page's whole work, and what earlier Processes recorded of
// the page (its steps' ends and statements, on the Migrate page its tables) and the run's
// finished mark are forgotten; the other pages' records stay.
void BeginPageProcess(Context& ctx, Page page, bool resuming);

// Runs the Migrate or Finish step that `box` chooses. A step whose work is all recorded is left
// out, its Done box ticked and "<step>: done earlier" logged; the statements of a statement step
// are recorded and, in a resumed run, those recorded are left out. The step's end is recorded
// with the failures it logged.
void RunStep(Context& ctx, const CheckBox& box, void (*step)(Context&));

// The Create page's work with its statements recorded (by their text: which ones run depends on
// the users that exist already).
void RunCreatePage(Context& ctx, void (*step)(Context&));

// The run reached its end; with no failure in its run log, the progress file says so.
void EndOfRun(Context& ctx);

}  // namespace kestrel
