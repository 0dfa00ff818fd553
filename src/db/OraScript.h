#pragma once
// orasScript: runs a text of one or more Oracle statements on orasORA.

#include <functional>
#include <string>
#include <vector>

#include "db/Errors.h"

namespace kestrel {

class OraSession;

enum class ErrorAction { Fail, Continue };

class OraScript {
 public:
  explicit OraScript(OraSession& session) : session_(session) {}

  // The text is kept as lines (split at CR LF, LF or CR).
  void SetText(const std::string& text);
  // Every line followed by CR LF; "" when there are no lines.
  std::string Text() const;
  void AddLine(const std::string& line);
  void Clear() { lines_.clear(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  // Loads an 8-bit text file. Throws std::runtime_error
  // "Cannot open file \"<path>\". <reason>" when it cannot be read.
  void LoadFromFile(const std::string& path);

  // Splits the text into statements (SplitScript) and runs them in order on the session.
  // BeforeExecute fires before each statement; a DatabaseError of a statement goes to OnError
  // with the statement's text trimmed; ErrorAction::Continue goes on with the next statement,
  // Fail (the default without a handler) rethrows. AfterExecute fires after each statement that
  // succeeded.
  void Execute();

  std::function<void(const std::string& sql, bool& omit)> BeforeExecute;
  std::function<void(const DatabaseError& error, const std::string& sql, ErrorAction& action)> OnError;
  std::function<void(const std::string& sql)> AfterExecute;
  // Runs `execute` (the statement's call to the server) and returns or throws as it does; without
  // it the call runs right here. The window runs it where its own thread stays free.
  std::function<void(const std::string& sql, const std::function<void()>& execute)> RunStatement;

 private:
  OraSession& session_;
  std::vector<std::string> lines_;
};

}  // namespace kestrel
