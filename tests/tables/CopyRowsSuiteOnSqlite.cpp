// The Copy Rows suite into SQLite through the real ODBC driver.
#include "db/odbc/OdbcDriver.h"
#include "support/CopyRowsSuite.h"

namespace kestrel {
namespace {

class SqliteTarget : public ComponentBackend {
 public:
  SqliteTarget() : driver_(MakeOdbcDriver("Driver=SQLite3;Database=" + dir_.Path() + "target.db")) {}
  Driver& driver() override { return *driver_; }

 private:
  TempDir dir_;
  std::unique_ptr<Driver> driver_;
};

INSTANTIATE_TEST_SUITE_P(Odbc, CopyRowsSuite,
                         testing::Values(CopyRowsTarget{
                             "SqliteOdbc", [] { return std::make_unique<SqliteTarget>(); }, "text", {}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kestrel
