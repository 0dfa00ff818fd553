#pragma once
// The two error types of data access. Every other failure is a std::runtime_error
// (or a subclass) whose message names the thing and the reason.

#include <stdexcept>
#include <string>

namespace kestrel {

// An error reported by a database server or its client library. The message is the
// server's text, unaltered (the run log shows it as the server wrote it).
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(const std::string& message, int nativeCode = 0, std::string sqlState = {})
      : std::runtime_error(message), nativeCode_(nativeCode), sqlState_(std::move(sqlState)) {}
  int NativeCode() const { return nativeCode_; }
  const std::string& SqlState() const { return sqlState_; }
  // For a value the driver could not convert to its parameter's bind type (ParamValueError):
  // the parameter's 0-based position; -1 for every other error. Kept when the error is copied
  // as a DatabaseError (ExecuteBatch's per-row results).
  int ParamIndex() const { return paramIndex_; }

 protected:
  int paramIndex_ = -1;

 private:
  int nativeCode_;
  std::string sqlState_;
};

// A value that a driver cannot convert to its parameter's bind type (a date Oracle cannot hold,
// a text that is no number for a NUMBER column). Only the row holding it fails.
class ParamValueError : public DatabaseError {
 public:
  ParamValueError(const std::string& message, size_t paramIndex) : DatabaseError(message) {
    paramIndex_ = static_cast<int>(paramIndex);
  }
};

// An operation that needs the Oracle session while it is closed; the message is the platform's
// own ("Operation is not allowed when the connection is closed").
class OraSessionClosed : public std::runtime_error {
 public:
  OraSessionClosed() : std::runtime_error("Operation is not allowed when the connection is closed") {}
};

// The silent abort: nobody shows it. Message "Operation aborted".
class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

}  // namespace kestrel
