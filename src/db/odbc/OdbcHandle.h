#pragma once
// Owner of one ODBC handle (environment, connection or statement). Not copyable; freeing a
// connection handle disconnects it first.

#include <utility>

#include "db/odbc/OdbcApi.h"

namespace kestrel::odbc {

class Handle {
 public:
  Handle() = default;
  // Allocates a handle of `type` under `parent` (SQL_NULL_HANDLE for an environment).
  // Throws DatabaseError with the parent's diagnostics when the allocation fails.
  Handle(SQLSMALLINT type, SQLHANDLE parent);
  ~Handle() { Reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept
      : type_(other.type_), handle_(std::exchange(other.handle_, nullptr)), connected_(other.connected_) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Reset();
      type_ = other.type_;
      handle_ = std::exchange(other.handle_, nullptr);
      connected_ = other.connected_;
    }
    return *this;
  }

  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }
  // A connection handle that logged on must be disconnected before it is freed.
  void MarkConnected() { connected_ = true; }
  void Reset();

 private:
  SQLSMALLINT type_ = 0;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
  bool connected_ = false;
};

// Closes the statement's cursor, unbinds its columns and returns it to fetching one row at a
// time, so the handle can run again with other bindings.
void CloseCursorAndUnbind(SQLHSTMT statement);

}  // namespace kestrel::odbc
