#pragma once
// The requests to stop the program (SIGINT, SIGTERM and SIGHUP; on Windows the console's Ctrl+C,
// Ctrl+Break, close, log-off and shut-down events) taken on a thread of their own, so that what
// they do may lock, allocate and write files, which a signal handler may not.
//
//   BlockStopSignals();              // first thing in main: every later thread inherits the mask
//   SignalWatch watch([](int s) { std::_Exit(...); });   // at once: no signal waits for the window
//   ...
//   watch.Route([&](int s) { ... });  // once the window can stop a run
//
// A request arrives as a signal number: SIGINT for an interrupt (Ctrl+C), SIGTERM or SIGHUP for a
// request to end (Windows: Ctrl+Break and the console's close, log-off and shut-down are SIGTERM).

#include <functional>
#include <memory>
#include <string>

namespace kestrel {

// Blocks the stop signals in the calling thread. Call it before any other thread exists.
void BlockStopSignals();

// "SIGINT", "SIGTERM", "SIGHUP"; "signal <n>" for any other.
std::string SignalName(int signal);

class SignalWatch {
 public:
  // Starts the watch thread. `onSignal` runs on it at the first stop request; later requests are
  // taken and ignored while it runs and after. Throws std::runtime_error when the watch cannot be
  // set up.
  explicit SignalWatch(std::function<void(int signal)> onSignal);
  // Any thread: the first stop request taken from now on runs `onSignal` instead.
  void Route(std::function<void(int signal)> onSignal);
  // Stops the thread, waiting for a running `onSignal` to return.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  struct State;  // the platform's

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kestrel
