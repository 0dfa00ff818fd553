/*
 * Runs the shared ComponentSuite twice, on a FakeServer in Oracle flavour and in SQL Server
 * flavour. Each run gets a fresh backend from its factory lambda, and each is named after its
 * BackendParam.
 */
#include "support/ComponentBackend.h"
#include "support/FakeServer.h"

namespace kestrel {
namespace {

class FakeBackend : public ComponentBackend {
 public:
  explicit FakeBackend(FakeFlavor flavor) : server_(flavor) {}
  Driver& driver() override { return server_; }

 private:
  FakeServer server_;
};

INSTANTIATE_TEST_SUITE_P(
    Fake, ComponentSuite,
    testing::Values(
        BackendParam{"FakeOracle", [] { return std::make_unique<FakeBackend>(FakeFlavor::Oracle); }},
        BackendParam{"FakeSqlServer", [] { return std::make_unique<FakeBackend>(FakeFlavor::SqlServer); }}),
    [](const testing::TestParamInfo<BackendParam>& info) { return info.param.name; });

}  // namespace
}  // namespace kestrel
