#pragma once
// Doubles over a real driver's sessions: a connection that hands every call on to the one it
// wraps, for a double that watches or changes one of them, and a driver that records every
// statement its sessions prepare.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/Driver.h"

namespace kestrel {

// Hands every call on to the connection it wraps. Execute is left to Connection's own, which runs
// through Prepare: a double that overrides Prepare sees every statement.
class ForwardingConnection : public Connection {
 public:
  explicit ForwardingConnection(std::unique_ptr<Connection> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<Statement> Prepare(const std::string& sql) override { return inner_->Prepare(sql); }
  void SetAutoCommit(bool on) override { inner_->SetAutoCommit(on); }
  void Commit() override { inner_->Commit(); }
  void Rollback() override { inner_->Rollback(); }
  std::string ParamMarker(int index) const override { return inner_->ParamMarker(index); }
  std::vector<std::string> Notices() const override { return inner_->Notices(); }

 private:
  std::unique_ptr<Connection> inner_;
};

// Records every statement the sessions of the wrapped driver prepare, from every thread: the copy's
// workers prepare theirs on threads of their own.
class RecordingDriver : public Driver {
 public:
  explicit RecordingDriver(std::unique_ptr<Driver> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<Connection> Connect(const ConnectParams& params) override;
  // The statements prepared so far, in order.
  std::vector<std::string> Sent() const;

 private:
  std::unique_ptr<Driver> inner_;
  mutable std::mutex mutex_;
  std::vector<std::string> sent_;  // guarded by mutex_
};

}  // namespace kestrel
