#include "shell/StatementWait.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "base/TextUtil.h"
#include "shell/Context.h"

namespace kestrel {

namespace {
constexpr size_t kStartChars = 60;
}  // namespace

std::string StatementStart(const std::string& sql) {
  std::string line;
  bool space = false;
  for (char c : Trim(sql)) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank) {
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    line += c;
    if (line.size() > kStartChars) break;
  }
  if (line.size() > kStartChars) line = line.substr(0, Utf8Prefix(line, kStartChars)) + "\u2026";
  return line;
}

void WaitForStatement(Context& ctx, const std::string& sql, const std::function<void()>& execute) {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::exception_ptr error;
  std::thread worker([&] {
    std::exception_ptr e;
    try {
      execute();
    } catch (...) {
      e = std::current_exception();
    }
    std::lock_guard lock(mutex);
    error = e;
    done = true;
    answered.notify_all();
  });

  const auto started = std::chrono::steady_clock::now();
  std::optional<StatusBar> kept;
  std::exception_ptr pumpError;
  long long told = 0;
  {
    std::unique_lock lock(mutex);
    while (!answered.wait_for(lock, UiRelay::kPumpInterval, [&] { return done; })) {
      if (pumpError) continue;  // the call must answer before the session is anyone else's
      lock.unlock();
      try {
        if (!kept) {
          kept = ctx.sb;
          ctx.sb.Visible = true;
          ctx.sb.ObjectVisible = true;
          ctx.sb.CountVisible = true;
          ctx.sb.PanelObject = StatementStart(sql);
        }
        const long long waited =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
        ctx.sb.PanelCount = "waiting " + std::to_string(waited) + " s";
        if (waited > told) {
          told = waited;
          if (ctx.OnWaiting) ctx.OnWaiting(ctx.sb.PanelObject, waited);
        }
        ctx.ui.Repaint(UiPart::StatusBar);
        ctx.ui.PumpMessages();
      } catch (...) {
        pumpError = std::current_exception();
      }
      lock.lock();
    }
  }
  worker.join();
  if (kept) {
    ctx.sb = *kept;
    try {
      ctx.ui.Repaint(UiPart::StatusBar);
    } catch (...) {
      if (!pumpError) pumpError = std::current_exception();
    }
  }
  if (pumpError) std::rethrow_exception(pumpError);
  if (error) std::rethrow_exception(error);
}

void WaitForStatementsWhilePainting(Context& ctx) {
  ctx.orasScript.RunStatement = [&ctx](const std::string& sql, const std::function<void()>& execute) {
    WaitForStatement(ctx, sql, execute);
  };
}

}  // namespace kestrel
