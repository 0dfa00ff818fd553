#include "db/OraSession.h"

#include <algorithm>
#include <stdexcept>

#include "db/Errors.h"

namespace kestrel {

OraSession::~OraSession() {
  // No events here: the owner of the handlers may already be partly destroyed. Rows kept back
  // for arrays are not sent either (the uncommitted transaction ends with the session).
  flushing_ = true;
  NotifyClose();
  conn_.reset();
}

void OraSession::Open() {
  if (conn_) return;
  if (!driver_) throw std::runtime_error("No Oracle driver is set for the session");
  ConnectParams params;
  params.server = Server;
  params.username = Username;
  params.password = Password;
  params.mode = Mode;
  std::unique_ptr<Connection> conn;
  if (RunLogOn)
    conn = RunLogOn(Server, [driver = driver_, params] { return driver->Connect(params); });
  else
    conn = driver_->Connect(params);
  conn->SetAutoCommit(true);
  std::string dropped;
  if (!schema_.empty()) {
    // A schema that does not exist yet (assigned before the Create step made it) must not keep
    // every later log-on from succeeding.
    try {
      conn->Execute("ALTER SESSION SET CURRENT_SCHEMA = " + schema_);
    } catch (const DatabaseError& e) {
      dropped = "Current schema " + schema_ + " not set at log-on: " + e.what();
      schema_.clear();
    }
  }
  conn_ = std::move(conn);
  if (!dropped.empty() && OnSchemaDropped) OnSchemaDropped(dropped);
  inTransaction_ = false;
  if (OnConnectChange) OnConnectChange(true);
  if (AfterConnect) AfterConnect();
}

void OraSession::Close() {
  if (!conn_) return;
  FlushPending();
  NotifyClose();
  conn_.reset();
  inTransaction_ = false;
  schema_.clear();
  if (OnConnectChange) OnConnectChange(false);
}

void OraSession::SetSchema(const std::string& name) {
  if (name == schema_) return;
  FlushPending();
  if (conn_) conn_->Execute("ALTER SESSION SET CURRENT_SCHEMA = " + name);
  schema_ = name;
}

void OraSession::StartTransaction() {
  if (!conn_) throw OraSessionClosed();
  if (inTransaction_) throw std::runtime_error("User transaction is already in progress");
  FlushPending();
  conn_->SetAutoCommit(false);
  inTransaction_ = true;
}

void OraSession::Commit() {
  if (!conn_) throw OraSessionClosed();
  FlushPending();
  try {
    conn_->Commit();
  } catch (...) {
    // A commit the server refuses ends the transaction all the same (Oracle rolls it back), so
    // the next one can start.
    if (inTransaction_) {
      inTransaction_ = false;
      try {
        conn_->SetAutoCommit(true);
      } catch (const std::exception&) {
      }
    }
    throw;
  }
  if (inTransaction_) {
    inTransaction_ = false;
    conn_->SetAutoCommit(true);
  }
}

Connection& OraSession::Conn() {
  return Conn(nullptr);
}

Connection& OraSession::Conn(const void* caller) {
  if (!conn_) throw OraSessionClosed();
  FlushPending(caller);
  return *conn_;
}

void OraSession::AddCloseListener(const void* key, std::function<void()> onClose) {
  closeListeners_.emplace_back(key, std::move(onClose));
}

void OraSession::RemoveCloseListener(const void* key) {
  std::erase_if(closeListeners_, [key](const auto& l) { return l.first == key; });
}

void OraSession::AddFlushListener(const void* key, std::function<void()> flush) {
  flushListeners_.emplace_back(key, std::move(flush));
}

void OraSession::RemoveFlushListener(const void* key) {
  std::erase_if(flushListeners_, [key](const auto& l) { return l.first == key; });
}

void OraSession::FlushPending(const void* except) {
  // A flush runs statements of its own; those must not flush again.
  if (flushing_ || !conn_) return;
  flushing_ = true;
  try {
    auto listeners = flushListeners_;
    for (auto& l : listeners)
      if (l.first != except) l.second();
  } catch (...) {
    flushing_ = false;
    throw;
  }
  flushing_ = false;
}

void OraSession::NotifyClose() {
  auto listeners = closeListeners_;
  for (auto& l : listeners) l.second();
}

}  // namespace kestrel
