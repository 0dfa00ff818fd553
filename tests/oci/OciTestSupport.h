#pragma once
// The OCI driver's tests run on the stand-in client library: each starts from an empty database
// with the accounts below and ends by checking that every OCI handle, descriptor and temporary
// LOB the driver made was freed.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "OciStandin.h"
#include "db/oci/OciDriver.h"

namespace kestrel {
// Readable values in failure messages.
inline void PrintTo(const Variant& v, std::ostream* os) {
  *os << DebugString(v);
}
}  // namespace kestrel

namespace kestrel::test {

inline constexpr const char* kStandinPath = KESTREL_OCI_STANDIN_PATH;

// The statement's outcome: "" when it ran, else Oracle's error text.
inline std::string Outcome(Connection& conn, const std::string& sql) {
  try {
    conn.Execute(sql);
    return "";
  } catch (const DatabaseError& e) {
    return e.what();
  }
}

class OciTest : public testing::Test {
 protected:
  void SetUp() override {
    OciStandin_Reset();
    OciStandin_AddAccount("scott", "Tiger");
    OciStandin_AddAccount("sys", "manager");
    driver = MakeOciDriver(kStandinPath);
  }
  void TearDown() override {
    EXPECT_EQ(OciStandin_LiveObjects(), 0) << "OCI handles or descriptors left unfreed";
    EXPECT_EQ(OciStandin_LiveTemporaryLobs(), 0) << "temporary LOBs left unfreed";
  }
  static ConnectParams Scott() {
    ConnectParams p;
    p.server = "dbhost:1521:ORCL";
    p.username = "scott";
    p.password = "Tiger";
    return p;
  }
  const OciStandinRecord& Record() const { return *OciStandin_Record(); }

  std::unique_ptr<Driver> driver;
};

}  // namespace kestrel::test
