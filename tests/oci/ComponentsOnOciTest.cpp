// The component suite on the OCI driver over the stand-in client library: the ROWID query's
// inserts and updates, post errors, scripts and transactions, with ":N" markers.
#include "OciStandin.h"
#include "db/oci/OciDriver.h"
#include "support/ComponentBackend.h"

namespace kestrel {
namespace {

class OciStandinBackend : public ComponentBackend {
 public:
  OciStandinBackend() {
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

INSTANTIATE_TEST_SUITE_P(Oci, ComponentSuite,
                         testing::Values(BackendParam{"OciStandin",
                                                      [] { return std::make_unique<OciStandinBackend>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kestrel
