// How long a name may be, as the database's COMPATIBLE setting makes it, and V$PARAMETER's row
// for that setting.
//
// SQL Language Reference, "Database Object Names and Qualifiers", rule 1: with COMPATIBLE 12.2 or
// higher names are 1 to 128 bytes, except names of databases (8 bytes) and of disk groups,
// pluggable databases, rollback segments, tablespaces and tablespace sets (30 bytes); with
// COMPATIBLE lower than 12.2 names are 1 to 30 bytes, except databases (8) and database links
// (128). A longer name is "ORA-00972: identifier is too long".

#include <cstdlib>
#include <cstdio>

#include "StandinObjects.h"

namespace standin {

// OciStandin_SetCompatible's value until the next reset; otherwise KESTREL_STANDIN_COMPATIBLE, or
// 19.0.0.
std::string& CompatibleOverride() {
  static std::string value;
  return value;
}

std::string Compatible() {
  if (!CompatibleOverride().empty()) return CompatibleOverride();
  const char* set = std::getenv("KESTREL_STANDIN_COMPATIBLE");
  return set && *set ? set : "19.0.0";
}

namespace {

// Whether COMPATIBLE is 12.2 or later.
bool LongNames() {
  int major = 0, minor = 0;
  if (std::sscanf(Compatible().c_str(), "%d.%d", &major, &minor) < 1) return true;
  return major > 12 || (major == 12 && minor >= 2);
}

void CompatibleFunction(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_text(ctx, Compatible().c_str(), -1, SQLITE_TRANSIENT);
}

}  // namespace

size_t NameLimit(NameKind kind) {
  switch (kind) {
    case NameKind::Database:
      return 8;
    case NameKind::Tablespace:
      return 30;
    case NameKind::DatabaseLink:
      return 128;
    case NameKind::Plain:
      break;
  }
  return LongNames() ? 128 : 30;
}

sword CheckName(const std::string& name, NameKind kind, Error* error) {
  if (name.size() > NameLimit(kind)) return Report(error, OCI_ERROR, 972, "identifier is too long");
  return OCI_SUCCESS;
}

void ResetCompatible() {
  CompatibleOverride().clear();
}

void OpenNames(sqlite3* db) {
  sqlite3_create_function(db, "STANDIN_COMPATIBLE", 0, SQLITE_UTF8, nullptr, CompatibleFunction, nullptr,
                          nullptr);
  // Database Reference, "V$PARAMETER": NAME in lower case, VALUE as text.
  sqlite3_exec(db,
               "CREATE VIEW IF NOT EXISTS \"V$PARAMETER\" AS SELECT 'compatible' AS NAME, STANDIN_COMPATIBLE() AS "
               "VALUE",
               nullptr, nullptr, nullptr);
}

}  // namespace standin

extern "C" void OciStandin_SetCompatible(const char* compatible) {
  auto lock = std::unique_lock<std::mutex>(standin::Global().mutex);
  standin::CompatibleOverride() = compatible ? compatible : "";
}
