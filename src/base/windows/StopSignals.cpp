#include "base/StopSignals.h"

#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/windows/WinApi.h"

namespace kestrel {

// The console's events reach a handler that Windows calls on a thread it makes for the purpose; the
// handler hands each one to the watch thread. Events that come while no watch runs wait for the
// next one, as blocked signals do.
struct SignalWatch::State {
  std::function<void(int)> onSignal;
  std::thread thread;
  bool stopping = false;
  bool handled = false;
};

namespace {

struct Hub {
  std::mutex mutex;
  std::condition_variable changed;
  SignalWatch::State* watch = nullptr;  // the newest watch: it takes the events
  uint64_t taken = 0;                   // events the handler has taken
  uint64_t finished = 0;                // of those, the events a watch has dealt with
  int waitingSignal = 0;                // the signal of the oldest event not yet dealt with
};

Hub& TheHub() {
  static Hub* hub = new Hub;  // never destroyed: the handler may run while the program ends
  return *hub;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
      signal = SIGINT;
      break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = SIGTERM;
      break;
    default:
      return FALSE;
  }
  Hub& hub = TheHub();
  std::unique_lock lock(hub.mutex);
  const uint64_t mine = ++hub.taken;
  if (hub.waitingSignal == 0) hub.waitingSignal = signal;
  hub.changed.notify_all();
  // Windows ends the process when the handler of a close, log-off or shut-down returns (or after
  // its own time limit), so the handler waits for the watch to deal with it.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    hub.changed.wait(lock, [&] { return hub.finished >= mine; });
  return TRUE;
}

void InstallHandler() {
  static const bool installed = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  if (!installed) throw std::runtime_error("Cannot watch the stop signals");
}

void Watch(SignalWatch::State& state) {
  Hub& hub = TheHub();
  std::unique_lock lock(hub.mutex);
  while (true) {
    hub.changed.wait(lock,
                     [&] { return state.stopping || (hub.watch == &state && hub.finished < hub.taken); });
    if (state.stopping) return;
    const int signal = hub.waitingSignal;
    const uint64_t upTo = hub.taken;
    hub.waitingSignal = 0;
    if (!state.handled) {
      state.handled = true;
      std::function<void(int)> onSignal = state.onSignal;
      lock.unlock();
      if (onSignal) onSignal(signal);
      lock.lock();
    }
    // Events that came while onSignal ran are taken and ignored with the first.
    hub.finished = hub.taken > upTo ? hub.taken : upTo;
    hub.waitingSignal = 0;
    hub.changed.notify_all();
  }
}

}  // namespace

void BlockStopSignals() {
  // From here on Ctrl+C no longer ends the program at once: it waits for a watch.
  try {
    InstallHandler();
  } catch (const std::runtime_error&) {
  }
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return "signal " + std::to_string(signal);
  }
}

SignalWatch::SignalWatch(std::function<void(int signal)> onSignal) : state_(std::make_unique<State>()) {
  InstallHandler();
  state_->onSignal = std::move(onSignal);
  Hub& hub = TheHub();
  {
    std::lock_guard lock(hub.mutex);
    hub.watch = state_.get();
  }
  state_->thread = std::thread([state = state_.get()] { Watch(*state); });
}

void SignalWatch::Route(std::function<void(int signal)> onSignal) {
  std::lock_guard lock(TheHub().mutex);
  state_->onSignal = std::move(onSignal);
}

SignalWatch::~SignalWatch() {
  Hub& hub = TheHub();
  {
    std::lock_guard lock(hub.mutex);
    state_->stopping = true;
    if (hub.watch == state_.get()) hub.watch = nullptr;
    hub.changed.notify_all();
  }
  state_->thread.join();
}

}  // namespace kestrel
