/*
 * Keeps a script as lines and runs it statement by statement on an OraSession: kept rows are
 * flushed before each statement, BeforeExecute may skip it, RunStatement may carry the server
 * call, and OnError chooses between going on and rethrowing.
 */
#include "db/OraScript.h"

#include "base/FileIO.h"
#include "base/TextUtil.h"
#include "db/OraSession.h"
#include "db/ScriptSplitter.h"

namespace kestrel {

void OraScript::SetText(const std::string& text) {
  lines_ = SplitLines(text);
}

std::string OraScript::Text() const {
  std::string out;
  for (const std::string& line : lines_) out += line + "\r\n";
  return out;
}

void OraScript::AddLine(const std::string& line) {
  lines_.push_back(line);
}

void OraScript::LoadFromFile(const std::string& path) {
  SetText(ReadWholeFile(path));
}

void OraScript::Execute() {
  for (const std::string& sql : SplitScript(Text())) {
    // Rows kept back for arrays go first, so their errors come before this statement's events.
    session_.FlushPending();
    bool omit = false;
    if (BeforeExecute) BeforeExecute(sql, omit);
    if (omit) continue;
    try {
      const std::function<void()> execute = [this, &sql] { session_.Conn().Execute(sql); };
      if (RunStatement)
        RunStatement(sql, execute);
      else
        execute();
    } catch (const DatabaseError& e) {
      ErrorAction action = ErrorAction::Fail;
      if (OnError) OnError(e, Trim(sql), action);
      // Only a DatabaseError reaches OnError; a continued statement gets no AfterExecute.
      if (action != ErrorAction::Continue) throw;
      continue;
    }
    if (AfterExecute) AfterExecute(sql);
  }
}

}  // namespace kestrel
