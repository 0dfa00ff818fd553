#include "base/PlatformDefaults.h"

#include "base/Machine.h"

namespace kestrel {

namespace {
constexpr const char* kClientLibrary = "libclntsh.so";
}  // namespace

const char* DefaultOracleClientLibrary() {
  return kClientLibrary;
}

std::vector<std::string> OracleClientLibraryCandidates(const std::string& path) {
  std::vector<std::string> candidates{path};
  // Instant Client ships the library under its versioned name; the unversioned link exists only
  // where someone made it.
  if (FileNameOf(path) == kClientLibrary) {
    for (const char* version : {"23.1", "21.1", "20.1", "19.1", "18.1", "12.1", "11.1"})
      candidates.push_back(path + "." + version);
  }
  return candidates;
}

const char* DefaultSqlServerConnectionTemplate() {
  // TDS 7.4 carries varchar(max) and nvarchar(max); MARS lets a second statement (a query's row
  // count) run while a result is still being read on the same connection.
  return "Driver=FreeTDS;Server=$(server);Database=$(database);UID=$(username);PWD=$(password);"
         "TDS_Version=7.4;ClientCharset=UTF-8;MARS_Connection=Yes";
}

}  // namespace kestrel
