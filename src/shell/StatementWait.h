#pragma once
// A statement that keeps the window painting: the server call runs on a worker thread while the
// window's thread waits for it, showing in the status bar the statement it waits on and processing
// the window's messages, as a log-on does.

#include <functional>
#include <string>

namespace kestrel {

class Context;

// The statement's start as one line of at most 60 characters ("begin dbms_stats.gather_schema…").
std::string StatementStart(const std::string& sql);

// Runs `execute` on a worker thread and returns, or throws its error, on the calling thread. Every
// 100 ms that it waits, the status bar's PanelObject shows the statement's start and PanelCount
// "waiting <s> s", the window processes its messages, and each whole second Context::OnWaiting
// hears of it; the status bar is put back as it was once the statement has answered. A statement
// that answers at once shows nothing. The session is not the window's while the call runs: an
// error of the pump (a stop signal's RunStopped) waits for the statement to answer, without pumping
// any more, and is thrown then.
void WaitForStatement(Context& ctx, const std::string& sql, const std::function<void()>& execute);

// Binds orasScript's RunStatement to WaitForStatement.
void WaitForStatementsWhilePainting(Context& ctx);

}  // namespace kestrel
