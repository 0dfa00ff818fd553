#pragma once
// orasORA: the Oracle session.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/Driver.h"

namespace kestrel {

// Server string the session holds until the Connect step sets one.
inline constexpr const char* kPlaceholderOraServer = "localhost:1521:XE";

class OraSession {
 public:
  explicit OraSession(Driver* driver = nullptr) : driver_(driver) {}
  ~OraSession();
  OraSession(const OraSession&) = delete;
  OraSession& operator=(const OraSession&) = delete;

  void SetDriver(Driver* driver) { driver_ = driver; }

  std::string Server = kPlaceholderOraServer;  // host:port:SID
  std::string Username;
  std::string Password;
  ConnectMode Mode = ConnectMode::Normal;

  // Opens the session with the properties above (autocommit on; a schema assigned while closed
  // is set right after the log-on: when that fails, the session opens all the same without it
  // and OnSchemaDropped reports the line); fires OnConnectChange(true) then AfterConnect. Does
  // nothing on an open session. Throws DatabaseError (the server's message, e.g. "ORA-01017: ...") when the
  // log-on fails, std::runtime_error when no driver is set.
  void Open();
  // Closes an open session (fires OnConnectChange(false)); does nothing on a closed one.
  // An open transaction is not committed. The server forgets the current schema with the
  // session, so Schema() is "" afterwards.
  void Close();
  bool Connected() const { return conn_ != nullptr; }

  // Current schema. On an open session a changed value runs
  // "ALTER SESSION SET CURRENT_SCHEMA = " + name (the value changes only when that succeeds); the
  // value it already holds does nothing. On a closed session the value is kept and set at the next
  // Open (a failure there drops it, see Open).
  void SetSchema(const std::string& name);
  const std::string& Schema() const { return schema_; }

  // Throws std::runtime_error "User transaction is already in progress" when one is open and
  // OraSessionClosed on a closed session.
  void StartTransaction();
  bool InTransaction() const { return inTransaction_; }
  // Commits and ends the transaction (autocommit on again). Throws on a closed session, and the
  // server's error when it refuses the commit: the transaction has ended then as well.
  void Commit();

  std::function<void()> AfterConnect;
  std::function<void(bool connected)> OnConnectChange;
  // Runs the driver's log-on of Open (see LogOnRunner); unset, Open calls the driver in place.
  LogOnRunner RunLogOn;
  // A schema assigned while closed could not be set at the log-on and was dropped: one line that
  // names the schema and gives the server's message.
  std::function<void(const std::string& line)> OnSchemaDropped;

  // The open connection, after flushing rows kept back for arrays; throws
  // OraSessionClosed when closed.
  Connection& Conn();

  // Components that hold statements of this session register here; `onClose` runs before the
  // connection goes away so they can release them. Keyed by the registering object.
  void AddCloseListener(const void* key, std::function<void()> onClose);
  void RemoveCloseListener(const void* key);

  // Components that keep posted rows back to send them in arrays register here; `flush` sends
  // them (it reports refused rows itself and does not throw). The session flushes them all before
  // its commit, close and schema change and before every use of Conn(), so no row waits across a
  // commit or behind another statement. Conn(key) flushes all but the caller's own rows.
  void AddFlushListener(const void* key, std::function<void()> flush);
  void RemoveFlushListener(const void* key);
  void FlushPending(const void* except = nullptr);
  Connection& Conn(const void* caller);

 private:
  void NotifyClose();
  std::vector<std::pair<const void*, std::function<void()>>> closeListeners_;
  std::vector<std::pair<const void*, std::function<void()>>> flushListeners_;
  bool flushing_ = false;
  Driver* driver_;
  std::unique_ptr<Connection> conn_;
  std::string schema_;
  bool inTransaction_ = false;
};

}  // namespace kestrel
