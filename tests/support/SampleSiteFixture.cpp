#include "support/SampleSiteFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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
  for (const auto& e : fs::directory_iterator(site.folder)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(sample::kSampleOracleFile) || name.starts_with("MgrKestrel.progress") ||
        name.starts_with("MgrKestrelError_") || name.starts_with("MgrKestrelReport_") ||
        name.starts_with("MgrKestrelCheck_"))
      fs::remove(e.path());
  }
  return site;
}

void UseSampleOracle(const sample::SampleSite& site) {
  setenv("KESTREL_STANDIN_DATABASE", site.OracleDatabase().c_str(), 1);
  setenv("KESTREL_STANDIN_SERVER", sample::kSampleSysPassword, 1);
}

}  // namespace kestrel::test
