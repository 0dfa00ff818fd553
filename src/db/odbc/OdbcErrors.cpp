#include "db/odbc/OdbcErrors.h"

#include <vector>

#include "db/odbc/OdbcApi.h"

namespace kestrel::odbc {

DatabaseError Diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string& fallback, SQLLEN row) {
  std::string message, firstState;
  SQLINTEGER firstNative = 0;
  bool any = false;
  for (SQLSMALLINT rec = 1;; ++rec) {
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    std::vector<SQLCHAR> text(1024);
    SQLRETURN rc = SQLGetDiagRec(type, handle, rec, state, &native, text.data(),
                                 static_cast<SQLSMALLINT>(text.size()), &len);
    if (rc == SQL_SUCCESS_WITH_INFO && len >= static_cast<SQLSMALLINT>(text.size())) {
      // The first call only told the length of a long message.
      text.resize(static_cast<size_t>(len) + 1);
      rc = SQLGetDiagRec(type, handle, rec, state, &native, text.data(),
                         static_cast<SQLSMALLINT>(text.size()), &len);
    }
    if (!Succeeded(rc)) break;
    if (row > 0) {
      SQLLEN recRow = 0;
      if (Succeeded(
              SQLGetDiagField(type, handle, rec, SQL_DIAG_ROW_NUMBER, &recRow, SQL_IS_INTEGER, nullptr)) &&
          recRow != row && recRow != SQL_ROW_NUMBER_UNKNOWN && recRow != SQL_NO_ROW_NUMBER)
        continue;
    }
    std::string line(reinterpret_cast<char*>(text.data()));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!any) {
      firstState = reinterpret_cast<char*>(state);
      firstNative = native;
      any = true;
    } else {
      message += '\n';
    }
    message += line;
  }
  if (!any) return DatabaseError(fallback);
  return DatabaseError(message, static_cast<int>(firstNative), firstState);
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (rc == SQL_INVALID_HANDLE) throw DatabaseError(std::string(what) + ": invalid ODBC handle");
  if (rc == SQL_ERROR) throw Diagnostics(type, handle, std::string(what) + " failed without a diagnostic");
}

std::string FirstSqlState(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  SQLCHAR text[8];
  if (!Succeeded(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &len))) return {};
  return reinterpret_cast<char*>(state);
}

}  // namespace kestrel::odbc
