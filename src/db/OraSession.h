#pragma once
// orasORA: the Oracle session.

#include <functional>
#include <memory>
#include <string>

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

  // Opens the session with the properties above; fires OnConnectChange(true) then AfterConnect.
  // Throws DatabaseError (the server's message, e.g. "ORA-01017: ...") when the log-on fails.
  void Open();
  // Closes an open session (fires OnConnectChange(false)); does nothing on a closed one.
  // An open transaction is not committed.
  void Close();
  bool Connected() const { return conn_ != nullptr; }

  // Current schema. On an open session a changed value runs
  // "ALTER SESSION SET CURRENT_SCHEMA = " + name; the value it already holds does nothing.
  void SetSchema(const std::string& name);
  const std::string& Schema() const { return schema_; }

  // Throws std::runtime_error "User transaction is already in progress" when one is open and
  // "Operation is not allowed when the connection is closed" on a closed session.
  void StartTransaction();
  bool InTransaction() const { return inTransaction_; }
  void Commit();

  std::function<void()> AfterConnect;
  std::function<void(bool connected)> OnConnectChange;

  // The open connection; throws std::runtime_error
  // "Operation is not allowed when the connection is closed" when closed.
  Connection& Conn();

 private:
  Driver* driver_;
  std::unique_ptr<Connection> conn_;
  std::string schema_;
  bool inTransaction_ = false;
};

}  // namespace kestrel
