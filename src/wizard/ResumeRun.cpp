/*
 * Records the run's progress so that a resumed run does only what is left. A fixed table maps each
 * step's check box to its run-log label, the unit its progress is recorded in, and its Done box.
 * BeginProgress starts or takes up the progress file under a fingerprint of the inputs.
 * BeginPageProcess then keeps or forgets the page's records, and RunStep and RunCreatePage run the
 * work inside the matching statement scope. EndOfRun marks the run finished only when the whole
 * run log holds no failure.
 */
#include "wizard/ResumeRun.h"

#include <algorithm>
#include <filesystem>

#include "base/ContentHash.h"
#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "programmability/OraInterActives.h"
#include "programmability/OraObjects.h"
#include "programmability/SupportObjects.h"
#include "tables/TableResume.h"

namespace kestrel {

namespace {

// Tables steps are never skipped here, because they ask about their tables themselves; Statements
// and Whole steps are skipped once their end is recorded, and Statements steps also record each
// statement.
enum class Unit { Tables, Statements, Whole };

// The Create page's statements are recorded under this name.
constexpr const char* kCreateLabel = "Create";

// One row per step; RunStep finds the row by comparing the address of box, so the row must point
// at the form's own check box.
struct StepEntry {
  const CheckBox* box;
  const char* label;  // as the run log names the step
  CheckBox* done;
  Unit unit;
  const char* changesTable = nullptr;  // a copied table whose rows the step changes
  bool framed = true;                  // the step logs its own Start and Finish lines
};

// Built afresh on each call from the form's addresses. Client launch is the only Finish-page row,
// and BeginPageProcess tells the pages apart by that box alone.
std::vector<StepEntry> Steps(Form& f) {
  return {
      {&f.cbMigrateTablesCreateTables, "Create Tables", &f.cbMigrateTablesCreateTablesDone, Unit::Tables},
      {&f.cbMigrateTablesCopyRows, "Copy Rows", &f.cbMigrateTablesCopyRowsDone, Unit::Tables},
      {&f.cbMigrateTablesCreateIndexes, "Create Indexes", &f.cbMigrateTablesCreateIndexesDone,
       Unit::Statements},
      {&f.cbMigrateTablesCreateRIs, "Create RIs", &f.cbMigrateTablesCreateRIsDone, Unit::Statements},
      {&f.cbMigrateProgramSupportObjects, "Supporting Objects", &f.cbMigrateProgramSupportObjectsDone,
       Unit::Statements},
      {&f.cbMigrateProgramSQLObjects, "ORA Objects", &f.cbMigrateProgramSQLObjectsDone, Unit::Statements},
      // Its rows are posted in one transaction: after a stop, all of it runs again.
      {&f.cbMigrateProgramSQLis, "ORA InterActives", &f.cbMigrateProgramSQLiDone, Unit::Whole,
       "tRX_SQLiStep"},
      {&f.cbMigrateValidation, "Validation", &f.cbMigrateValidationDone, Unit::Whole, nullptr, false},
      {&f.cbMigrateTessaronIni, "Tessaron.ini", &f.cbMigrateTessaronIniDone, Unit::Whole, nullptr, false},
      {&f.cbFinishTessaronExe, "Client launch", &f.cbFinishTessaronExeDone, Unit::Whole, nullptr, false},
  };
}

// The statements of a step count as its own until the step ends, however it ends.
struct StatementsOf {
  // The destructor ends the statement scope even when the step throws, so a failed step never
  // leaves its statements counted under it.
  StatementsOf(ResumePolicy& r, const std::string& step, bool byText) : resume(r) {
    resume.BeginStatements(step, byText);
  }
  ~StatementsOf() { resume.EndStatements(); }
  ResumePolicy& resume;
};

// The error_code overload reports an unreadable path as absent, so a file that appears or vanishes
// changes the fingerprint as well as one whose content changes.
std::string FileFingerprint(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return "missing";
  return ContentHash(ReadWholeFile(path));
}

// The SQL Server connection string the run connects with, its placeholders filled from the form;
// the password placeholder and any password written into the template are masked.
std::string ResolvedSourceConnection(const Context& ctx) {
  const Form& f = ctx.form;
  std::string text = ctx.config.sqlServerConnectionTemplate;
  const std::pair<std::string, std::string> values[] = {{"$(server)", f.eSQLServer.Text()},
                                                        {"$(database)", f.eSQLDatabase.Text()},
                                                        {"$(username)", f.eSQLUsername.Text()},
                                                        {"$(password)", "***"}};
  // The search resumes after the inserted value, so a form value that itself contains the
  // placeholder is not expanded again.
  for (const auto& [placeholder, value] : values)
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
      text.replace(at, placeholder.size(), value);
  std::string masked;
  size_t start = 0;
  // Using <= keeps the empty part after a final ';'. For example, "Server=x;Pwd=abc;" splits into
  // "Server=x", "Pwd=abc" and "", and gives "Server=x;Pwd=***;".
  while (start <= text.size()) {
    const size_t end = std::min(text.find(';', start), text.size());
    const std::string part = text.substr(start, end - start);
    const size_t equals = part.find('=');
    const std::string key = LowerAscii(Trim(part.substr(0, equals)));
    // The key is trimmed and lowercased, so "PWD = abc" becomes "PWD =***". A part without '=' is
    // kept whole.
    const bool secret = equals != std::string::npos && (key == "pwd" || key == "password");
    masked += (start == 0 ? "" : ";") + (secret ? part.substr(0, equals + 1) + "***" : part);
    start = end + 1;
  }
  return masked;
}

}  // namespace

Fingerprint RunFingerprint(const Context& ctx) {
  const Form& f = ctx.form;
  Fingerprint fp = {
      {"the SQL Server server", f.eSQLServer.Text()}, {"the SQL Server database", f.eSQLDatabase.Text()},
      {"the Oracle host", f.eORAHost.Text()},         {"the Oracle port", f.eORAPort.Text()},
      {"the Oracle SID", f.eORASID.Text()},           {"the schema owner", f.eORADatabaseName.Text()},
      {"the SQL Server connection string ([SQLServer] ConnectionString)", ResolvedSourceConnection(ctx)},
  };
  const std::pair<const char*, const char*> files[] = {
      {"the table snapshot", "MigrateTables.vtd"},
      {"the table structure snapshot", "MigrateTableStructures.vtd"},
      {"the index snapshot", "MigrateTableIndexes.vtd"},
      {"the foreign key snapshot", "MigrateTableRIs.vtd"},
      {"the program object snapshot", kSqlObjectsSnapshot},
      {"the interactive SQL snapshot", kSqlInterActivesSnapshot},
      {"the script", "MigrateSupportObjects0Emu.sql"},
      {"the script", kSupportObjectScripts[0]},
      {"the script", kSupportObjectScripts[1]},
      {"the script", kSupportObjectScripts[2]},
      {"the script", kSupportObjectScripts[3]},
      {"the script", kSupportObjectScripts[4]},
      {"the script", kLastSupportObjectScript},
  };
  // Each file is joined to ExeDir by plain concatenation. The repeated "the script" labels stay
  // distinct because the name is appended.
  for (const auto& [what, name] : files)
    fp.push_back({std::string(what) + " " + name, FileFingerprint(ctx.ExeDir + name)});
  return fp;
}

ProgressStart BeginProgress(Context& ctx, const std::string& settingsPath, bool resume) {
  const std::string path = ProgressFilePath(settingsPath);
  if (!resume) {
    // A new run is stamped with the start of the first logged step, or with the current time when
    // no step is logged yet.
    ctx.resume.Start(path,
                     Timestamp(ctx.FLog.Steps().empty() ? ctx.FLog.Now() : ctx.FLog.Steps().front().start),
                     RunFingerprint(ctx));
    return ProgressStart::Started;
  }
  // Here the fingerprint is compared with the recorded run's; a refusal throws before anything is
  // logged.
  ctx.resume.Resume(path, RunFingerprint(ctx));
  if (ctx.resume.Finished()) {
    ctx.FLog.LogLine("Nothing left to do: the run of " + ctx.resume.Stamp() + " finished");
    return ProgressStart::NothingLeft;
  }
  ctx.FLog.LogLine("Resumed from the run of " + ctx.resume.Stamp());
  return ProgressStart::Resumed;
}

void BeginPageProcess(Context& ctx, Page page, bool resuming) {
  ctx.resume.ResumeThisProcess(resuming);
  if (resuming) return;
  std::vector<std::string> steps;
  // The Connect page adds no label, so it forgets nothing but its own Process records.
  if (page == Page::tsCreate) steps.push_back(kCreateLabel);
  for (const StepEntry& e : Steps(ctx.form)) {
    const bool finish = e.box == &ctx.form.cbFinishTessaronExe;
    if ((page == Page::tsMigrate && !finish) || (page == Page::tsFinish && finish)) steps.push_back(e.label);
  }
  // The second argument is true only on the Migrate page, whose table records are forgotten as
  // well.
  ctx.resume.Forget(steps, page == Page::tsMigrate);
}

void RunStep(Context& ctx, const CheckBox& box, void (*step)(Context&)) {
  ResumePolicy& resume = ctx.resume;
  for (const StepEntry& e : Steps(ctx.form)) {
    if (e.box != &box) continue;
    if (e.unit != Unit::Tables && resume.Resumed() && resume.StepDone(e.label)) {
      ctx.FLog.LogLine(std::string(e.label) + ": done earlier");
      e.done->SetChecked(true);
      return;
    }
    const int failures = ctx.FLog.Failures();
    {
      // The scope lives in this inner block, so its statements end before the copied table is
      // recounted and the step's end is recorded.
      std::optional<StatementsOf> statements;
      if (e.unit == Unit::Statements) {
        statements.emplace(resume, e.label, false);
        if (resume.Resumed())
          ctx.FLog.LogLine(std::string(e.label) + ": " + std::to_string(resume.StatementsDone(e.label)) +
                           " statements done earlier");
      }
      // The report and the console know the step all the same; an error that leaves it leaves it
      // unfinished.
      if (!e.framed) ctx.FLog.UnframedStepStart(e.label);
      // If the step throws, StepFinished is never reached and the step stays unrecorded, so a
      // resume runs it again.
      step(ctx);
      if (!e.framed) ctx.FLog.UnframedStepFinish(e.label);
    }
    if (e.changesTable) RecountCopied(ctx, e.changesTable);
    // Only the failures this step added are recorded. For example, 3 failures before and 5 after
    // records 2.
    resume.StepFinished(e.label, ctx.FLog.Failures() - failures);
    return;
  }
  // A box missing from the table runs its step with nothing recorded.
  step(ctx);
}

void RunCreatePage(Context& ctx, void (*step)(Context&)) {
  // byText is true: which Create statements run depends on the users that already exist, so their
  // positions cannot identify them.
  StatementsOf statements(ctx.resume, kCreateLabel, true);
  if (ctx.resume.Resumed())
    ctx.FLog.LogLine("Create: " + std::to_string(ctx.resume.StatementsDone(kCreateLabel)) +
                     " statements done earlier");
  step(ctx);
}

void EndOfRun(Context& ctx) {
  // Failures counts the whole run log, so an error on any earlier page keeps the run resumable.
  if (ctx.FLog.Failures() == 0) ctx.resume.RecordFinished();
}

}  // namespace kestrel
