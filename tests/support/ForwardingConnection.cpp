#include "support/ForwardingConnection.h"

namespace kestrel {

namespace {

class RecordingConnection : public ForwardingConnection {
 public:
  RecordingConnection(std::unique_ptr<Connection> inner, std::vector<std::string>& sent, std::mutex& mutex)
      : ForwardingConnection(std::move(inner)), sent_(sent), mutex_(mutex) {}
  std::unique_ptr<Statement> Prepare(const std::string& sql) override {
    {
      std::lock_guard lock(mutex_);
      sent_.push_back(sql);
    }
    return ForwardingConnection::Prepare(sql);
  }

 private:
  std::vector<std::string>& sent_;  // guarded by mutex_
  std::mutex& mutex_;
};

}  // namespace

std::unique_ptr<Connection> RecordingDriver::Connect(const ConnectParams& params) {
  return std::make_unique<RecordingConnection>(inner_->Connect(params), sent_, mutex_);
}

std::vector<std::string> RecordingDriver::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

}  // namespace kestrel
