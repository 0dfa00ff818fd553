// The component suite on the OCI driver over the stand-in client library: the ROWID query's
// inserts and updates, post errors, scripts and transactions, with ":N" markers.
#include "OciStandin.h"
#include "OciStandinBackend.h"
#include "db/oci/OciDriver.h"
#include "support/ComponentBackend.h"

namespace kestrel {
namespace {

INSTANTIATE_TEST_SUITE_P(Oci, ComponentSuite,
                         testing::Values(BackendParam{"OciStandin",
                                                      [] { return std::make_unique<OciStandinBackend>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kestrel
