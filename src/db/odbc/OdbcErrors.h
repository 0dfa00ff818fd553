#pragma once
// Turns ODBC diagnostic records into DatabaseError.

#include <string>

#include "db/Errors.h"
#include "db/odbc/OdbcApi.h"

namespace kestrel::odbc {

// All diagnostic records of `handle` (or only those of parameter row `row`, 1-based, when row > 0):
// the messages as the driver wrote them, one line each; SQLSTATE and native code of the first record.
// `fallback` is the message when the handle has no record.
DatabaseError Diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string& fallback, SQLLEN row = 0);

// Throws Diagnostics(...) when `rc` is SQL_ERROR or SQL_INVALID_HANDLE; `what` names the call.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what);

inline bool Succeeded(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// SQLSTATE of the first record, "" when there is none.
std::string FirstSqlState(SQLSMALLINT type, SQLHANDLE handle);

}  // namespace kestrel::odbc
