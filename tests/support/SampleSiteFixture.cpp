#include "support/SampleSiteFixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace kestrel::test {

namespace fs = std::filesystem;

const sample::SampleSite& FreshSmallSample(const std::string& oracleLibrary) {
  static const sample::SampleSite site = [&oracleLibrary] {
    sample::SampleRequest request;
    request.folder = (fs::temp_directory_path() / ("kestrel_sample_" + std::to_string(getpid()))).string();
    request.rows = kSmallSampleRows;
    fs::remove_all(request.folder);  // left by an aborted program of the same id
    return sample::PrepareSampleSite(request, oracleLibrary);
  }();
  static const struct Cleanup {
    std::string folder;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{site.folder};
  ClearRuns(site);
  return site;
}

sample::SampleSite SampleSiteWith(const sample::SampleRequest& request,
                                  const std::vector<sample::AddedTable>& tables,
                                  const std::string& oracleLibrary) {
  fs::remove(fs::path(request.folder) / sample::kSampleStampFile);  // an earlier site there is not reused
  sample::SampleSite site = sample::PrepareSampleSite(request, oracleLibrary);
  sample::AddToSampleSite(site, tables);
  return site;
}

void ClearRuns(const sample::SampleSite& site) {
  for (const auto& e : fs::directory_iterator(site.folder)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(sample::kSampleOracleFile) || name.starts_with("MgrKestrel.progress") ||
        name.starts_with("MgrKestrelError_") || name.starts_with("MgrKestrelReport_") ||
        name.starts_with("MgrKestrelCheck_"))
      fs::remove(e.path());
  }
}

void RemovePlantedProblems(const sample::SampleSite& site) {
  sqlite3* db = nullptr;
  const int opened = sqlite3_open((site.folder + sample::kSampleSourceFile).c_str(), &db);
  char* error = nullptr;
  const int rc =
      opened != SQLITE_OK
          ? opened
          : sqlite3_exec(
                db,
                "DELETE FROM tHE_SetSubj WHERE acSubject LIKE 'S-LONG-%';"
                "DELETE FROM tHE_MoveItem WHERE anNo > 100000 OR acKey NOT IN (SELECT acKey FROM tHE_Move);"
                "DELETE FROM tHE_Move WHERE acKey = '26-0000000000';"
                "DELETE FROM tHE_SetColour WHERE acCode IN ('Red', 'RED');"
                "DELETE FROM tHE_SetSize WHERE trim(acCode) = '';"
                "DELETE FROM tRX_User WHERE acUserID = '2nd.shift';",
                nullptr, nullptr, &error);
  const std::string reason = error ? error : db ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("Cannot remove the sample's planted problems: " + reason);
}

void UseSampleOracle(const sample::SampleSite& site) {
  setenv("KESTREL_STANDIN_DATABASE", site.OracleDatabase().c_str(), 1);
  setenv("KESTREL_STANDIN_SERVER", sample::kSampleSysPassword, 1);
}

}  // namespace kestrel::test
