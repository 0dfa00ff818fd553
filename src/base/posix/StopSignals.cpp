/*
 * Watches SIGINT, SIGTERM and SIGHUP on a thread of its own through a signalfd, and runs the
 * routed callback for the first signal only. The signalfd sees them only while they are blocked,
 * and pthread_sigmask blocks them in the calling thread and in threads it starts afterwards, hence
 * BlockStopSignals. The watch thread polls the signalfd together with an eventfd; the destructor
 * writes to the eventfd to end that loop, then joins. Route replaces the callback under the mutex
 * while the thread may be copying it.
 */
#include "base/StopSignals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kestrel {

namespace {
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}
}  // namespace

// Kept on the heap so the watch thread's reference to it stays valid for the object's whole life.
struct SignalWatch::State {
  void Watch();
  std::mutex mutex;
  std::function<void(int)> onSignal;
  int signalFd = -1;
  int wakeFd = -1;
  std::thread thread;
};

void BlockStopSignals() {
  sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

SignalWatch::SignalWatch(std::function<void(int)> onSignal) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.onSignal = std::move(onSignal);
  sigset_t set = StopSignals();
  s.signalFd = ::signalfd(-1, &set, SFD_CLOEXEC);
  s.wakeFd = ::eventfd(0, EFD_CLOEXEC);
  if (s.signalFd < 0 || s.wakeFd < 0) {
    if (s.signalFd >= 0) ::close(s.signalFd);
    if (s.wakeFd >= 0) ::close(s.wakeFd);
    throw std::runtime_error("Cannot watch the stop signals");
  }
  // The thread starts last, once both descriptors exist.
  s.thread = std::thread([&s] { s.Watch(); });
}

void SignalWatch::Route(std::function<void(int)> onSignal) {
  std::lock_guard lock(state_->mutex);
  state_->onSignal = std::move(onSignal);
}

SignalWatch::~SignalWatch() {
  const uint64_t one = 1;
  (void)!::write(state_->wakeFd, &one, sizeof one);
  state_->thread.join();
  ::close(state_->signalFd);
  ::close(state_->wakeFd);
}

void SignalWatch::State::Watch() {
  bool handled = false;
  while (true) {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A wake request ends the loop even when a signal is waiting too.
    if (fds[1].revents != 0) return;
    signalfd_siginfo info{};
    if (::read(signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    // Later signals are still read, so they do not pile up, but they run nothing.
    if (handled) continue;
    handled = true;
    // Copied under the lock and run outside it, so the callback may call Route without
    // deadlocking.
    std::function<void(int)> run;
    {
      std::lock_guard lock(mutex);
      run = onSignal;
    }
    if (run) run(static_cast<int>(info.ssi_signo));
  }
}

}  // namespace kestrel
