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

 private:
  int nativeCode_;
  std::string sqlState_;
};

// The silent abort: nobody shows it. Message "Operation aborted".
class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

}  // namespace kestrel
