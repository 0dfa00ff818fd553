#pragma once
// The stand-in client library as a backend of the parameterised suites: an empty database with one
// account, reached through the OCI driver.

#include <memory>

#include "OciStandin.h"
#include "db/oci/OciDriver.h"
#include "support/ComponentBackend.h"

namespace kestrel {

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

}  // namespace kestrel
