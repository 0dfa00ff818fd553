// The Copy Rows suite into the stand-in client library through the OCI driver, which counts the
// round trips.
#include "OciStandin.h"
#include "db/oci/OciDriver.h"
#include "support/CopyRowsSuite.h"

namespace kestrel {
namespace {

class OciStandinTarget : public ComponentBackend {
 public:
  OciStandinTarget() {
    OciStandin_Reset();
    OciStandin_AddAccount("kestrel", "secret");
    driver_ = MakeOciDriver(KESTREL_OCI_STANDIN_PATH);
  }
  Driver& driver() override { return *driver_; }
  ConnectParams Params() const override {
    ConnectParams p;
    p.server = "dbhost:1521:ORCL";
    p.username = "kestrel";
    p.password = "secret";
    return p;
  }

 private:
  std::unique_ptr<Driver> driver_;
};

INSTANTIATE_TEST_SUITE_P(Oci, CopyRowsSuite,
                         testing::Values(CopyRowsTarget{"OciStandin",
                                                        [] { return std::make_unique<OciStandinTarget>(); },
                                                        "CLOB", [] { return OciStandin_RoundTrips(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kestrel
