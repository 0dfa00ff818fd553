#pragma once
// A server on a loopback port that takes connections and never answers: a log-on to it blocks
// until its client gives up.

namespace kestrel {

class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace kestrel
