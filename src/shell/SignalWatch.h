#pragma once
// SIGINT, SIGTERM and SIGHUP taken on a thread of their own, so that what they do may lock,
// allocate and write files, which a signal handler may not.
//
//   BlockStopSignals();              // first thing in main: every later thread inherits the mask
//   SignalWatch watch([](int s) { _exit(...); });   // at once: no signal waits for the window
//   ...
//   watch.Route([&](int s) { ... });  // once the window can stop a run

#include <functional>
#include <mutex>
#include <thread>

namespace kestrel {

// Blocks the three stop signals in the calling thread. Call it before any other thread exists.
void BlockStopSignals();

class SignalWatch {
 public:
  // Starts the watch thread. `onSignal` runs on it at the first stop signal; later signals are
  // taken and ignored while it runs and after. Throws std::runtime_error when the thread's file
  // descriptors cannot be had.
  explicit SignalWatch(std::function<void(int signal)> onSignal);
  // Any thread: the first stop signal taken from now on runs `onSignal` instead.
  void Route(std::function<void(int signal)> onSignal);
  // Stops the thread, waiting for a running `onSignal` to return.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  void Watch();
  std::mutex mutex_;
  std::function<void(int)> onSignal_;
  int signalFd_ = -1;
  int wakeFd_ = -1;
  std::thread thread_;
};

}  // namespace kestrel
