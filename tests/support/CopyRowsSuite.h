#pragma once
// The Copy Rows suite (tests/support/suites/CopyRowsSuite.cpp): the step posting in arrays into
// any Oracle-side driver, with the test double as the SQL Server source. To run it on a driver:
//
//   # CMakeLists.txt of the test folder
//   target_sources(test_<folder> PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/suites/CopyRowsSuite.cpp)
//
//   // a .cpp of that folder
//   INSTANTIATE_TEST_SUITE_P(Odbc, CopyRowsSuite,
//       testing::Values(CopyRowsTarget{"SqliteOdbc", [] { return std::make_unique<MyBackend>(); }, "text"}),
//       [](const auto& info) { return info.param.name; });
//
// Its set-up SQL is plain SQL that SQLite takes; the memo column's type is the target's.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "support/ComponentBackend.h"
#include "support/TestContext.h"

namespace kestrel {

struct CopyRowsTarget {
  std::string name;
  std::function<std::unique_ptr<ComponentBackend>()> make;
  std::string memoType;  // the column type that holds long text on the target
  // The calls that were server round trips so far; empty when the target does not count them.
  std::function<long long()> roundTrips;
};

inline void PrintTo(const CopyRowsTarget& target, std::ostream* os) {
  *os << target.name;
}

// `t.ctx` with orasORA open on the target and mscSQL on the test double (`t.sqlServer`).
class CopyRowsSuite : public testing::TestWithParam<CopyRowsTarget> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes MigrateTables.vtd naming `table` alone.
  void Snapshot(const std::string& table);
  long long RoundTrips() const { return GetParam().roundTrips ? GetParam().roundTrips() : 0; }

  std::unique_ptr<ComponentBackend> backend;
  TestContext t;
};

}  // namespace kestrel
