/*
 * Runs a driver's log-on on a detached worker thread while the window's thread waits for it, pumps
 * messages and shows the wait in the status bar. The two threads meet only in a shared Handover,
 * whose mutex guards every field: the worker publishes its connection or error and signals, and
 * the waiter polls every pump interval. A waiter that leaves by an exception marks the handover
 * abandoned and counts the log-on in leftRunning; the worker then closes the connection itself and
 * uncounts it.
 */
#include "shell/LogOnWait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/Context.h"

namespace kestrel {

namespace {

// Raised by the waiter and lowered by the worker, each under the handover's mutex.
std::atomic<int> leftRunning{0};

// What the worker thread hands over; shared, so either side may go first.
struct Handover {
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  bool abandoned = false;
  std::unique_ptr<Connection> connection;
  std::exception_ptr error;
};

// Puts the status bar back as it was before the wait showed itself in it.
class StatusBarKept {
 public:
  explicit StatusBarKept(Context& ctx) : ctx_(ctx), kept_(ctx.sb) {}
  ~StatusBarKept() {
    ctx_.sb = kept_;
    // A stop met in this repaint is honoured at the run's next boundary.
    try {
      ctx_.ui.Repaint(UiPart::StatusBar);
    } catch (...) {
    }
  }
  StatusBarKept(const StatusBarKept&) = delete;
  StatusBarKept& operator=(const StatusBarKept&) = delete;

 private:
  Context& ctx_;
  const StatusBar kept_;
};

}  // namespace

std::unique_ptr<Connection> WaitForLogOn(Context& ctx, const std::string& server, LogOn logOn) {
  auto handover = std::make_shared<Handover>();
  std::thread([handover, logOn = std::move(logOn)] {
    std::unique_ptr<Connection> connection;
    std::exception_ptr error;
    try {
      connection = logOn();
    } catch (...) {
      error = std::current_exception();
    }
    // Checking abandoned and publishing happen under one lock, so either the waiter's catch block
    // sees done, or it sets abandoned before the worker looks.
    std::lock_guard lock(handover->mutex);
    if (handover->abandoned) {
      connection.reset();  // nobody takes it: closed here, on this thread
      --leftRunning;
      return;
    }
    handover->connection = std::move(connection);
    handover->error = error;
    handover->done = true;
    handover->answered.notify_all();
  }).detach();

  const auto started = std::chrono::steady_clock::now();
  // Declared before the lock, so on every exit the mutex is released before the status bar is
  // restored and repainted.
  std::optional<StatusBarKept> kept;
  std::unique_lock lock(handover->mutex);
  try {
    // The predicate is tested before any wait, so a log-on that has already answered shows
    // nothing; the lock is dropped while painting so the worker can publish meanwhile.
    while (!handover->answered.wait_for(lock, UiRelay::kPumpInterval, [&] { return handover->done; })) {
      lock.unlock();
      if (!kept) {
        kept.emplace(ctx);
        ctx.sb.Visible = true;
        ctx.sb.ObjectVisible = true;
        ctx.sb.CountVisible = true;
        ctx.sb.DetailVisible = false;
        ctx.sb.PanelStep = "Connect";
        ctx.sb.PanelObject = server;
      }
      const auto waited =
          std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
      ctx.sb.PanelCount = "waiting " + std::to_string(waited.count()) + " s";
      ctx.ui.Repaint(UiPart::StatusBar);
      ctx.ui.PumpMessages();
      lock.lock();
    }
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    if (!handover->done) {
      handover->abandoned = true;
      ++leftRunning;
    }
    throw;
  }
  if (handover->error) std::rethrow_exception(handover->error);
  return std::move(handover->connection);
}

void WaitForLogOnsWhilePainting(Context& ctx) {
  auto run = [&ctx](const std::string& server, LogOn logOn) {
    return WaitForLogOn(ctx, server, std::move(logOn));
  };
  ctx.mscSQL.RunLogOn = run;
  ctx.orasORA.RunLogOn = run;
}

int LogOnsLeftRunning() {
  return leftRunning.load();
}

}  // namespace kestrel
