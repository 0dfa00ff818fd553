#pragma once
// What the live tests compare: values in one plain text form, whichever driver read them, and the
// scratch objects they create and drop on the servers.

#include <string>

#include "db/Driver.h"

namespace kestrel::live {

// NULL as "NULL"; numbers as plain decimals without trailing zeros; date-times as
// "yyyy-mm-dd hh:mm:ss" with the fraction's significant digits; bytes in upper-case hexadecimal;
// booleans as 1 and 0; texts as they are.
std::string Plain(const Variant& v);

// The 10 MB memo both sides build: the same piece of 2-, 3- and 4-byte characters repeated.
inline constexpr const char* kMemoPiece =
    "\xC5\xBD"
    "abe \xF0\x9D\x84\x9E ";                 // "Žabe 𝄞 ", 11 bytes
inline constexpr int kMemoRepeats = 953251;  // 10,485,761 bytes
std::string TenMegabyteMemo();

// A user of its own on Oracle, dropped first when it exists and again at the end; the session's
// current schema while it lives. Needs a DBA log-on.
class ScratchSchema {
 public:
  ScratchSchema(Connection& dba, std::string name, const std::string& password);
  ~ScratchSchema();
  ScratchSchema(const ScratchSchema&) = delete;
  ScratchSchema& operator=(const ScratchSchema&) = delete;
  const std::string& Name() const { return name_; }
  static void Drop(Connection& dba, const std::string& name);

 private:
  Connection& dba_;
  std::string name_;
};

// Drops a SQL Server table when it exists.
void DropSqlServerTable(Connection& c, const std::string& table);

}  // namespace kestrel::live
