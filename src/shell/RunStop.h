#pragma once
// A request to stop the run, made from any thread (a stop signal) and honoured by the window's
// thread at the next row or statement boundary.

#include <atomic>
#include <string>

#include "base/StopSignals.h"  // SignalName

namespace kestrel {

// Thrown at a boundary once a stop was requested. Deliberately not a std::exception: no step's
// error handler may absorb it and go on with the next table or statement.
struct RunStopped {
  int signal;
};

class StopRequest {
 public:
  // Any thread. The first request wins; later ones change nothing.
  void Request(int signal) {
    int none = 0;
    signal_.compare_exchange_strong(none, signal);
  }
  // The signal that asked for the stop; 0 when none did.
  int Signal() const { return signal_.load(); }
  bool Requested() const { return Signal() != 0; }
  // Throws RunStopped when a stop was requested.
  void Check() const {
    if (int s = Signal()) throw RunStopped{s};
  }

 private:
  std::atomic<int> signal_{0};
};

}  // namespace kestrel
