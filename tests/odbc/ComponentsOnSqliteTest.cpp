// The component suite on SQLite through the ODBC driver: the ROWID query, posts, post errors and
// transactions on SQLite's rowid, as on the test double.
#include "db/odbc/OdbcDriver.h"
#include "odbc/OdbcEngines.h"
#include "support/ComponentBackend.h"

namespace kestrel {
namespace {

class SqliteOdbcBackend : public ComponentBackend {
 public:
  SqliteOdbcBackend() : driver_(MakeOdbcDriver(file_.Template())) {}
  Driver& driver() override { return *driver_; }

 private:
  test::SqliteFile file_;
  std::unique_ptr<Driver> driver_;
};

INSTANTIATE_TEST_SUITE_P(Odbc, ComponentSuite,
                         testing::Values(BackendParam{"SqliteOdbc",
                                                      [] { return std::make_unique<SqliteOdbcBackend>(); }}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kestrel
