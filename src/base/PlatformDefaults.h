#pragma once
// The settings defaults that depend on the platform.

#include <string>
#include <vector>

namespace kestrel {

// The Oracle client library's default name: "libclntsh.so" on Linux, "oci.dll" on Windows.
const char* DefaultOracleClientLibrary();
// The names to try for the client library `path`, in order: `path` itself and, on Linux when its
// file name is "libclntsh.so", the same with the versioned suffixes of Instant Client 23 down to
// 11.2 (".23.1" ... ".11.1").
std::vector<std::string> OracleClientLibraryCandidates(const std::string& path);
// The default [SQLServer] ConnectionString template: FreeTDS on Linux, Microsoft's ODBC driver on
// Windows, with $(server), $(database), $(username) and $(password).
const char* DefaultSqlServerConnectionTemplate();

}  // namespace kestrel
