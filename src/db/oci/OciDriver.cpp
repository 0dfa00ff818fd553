#include "db/oci/OciDriver.h"

#include "base/PlatformDefaults.h"
#include "db/oci/OciConnection.h"
#include "db/oci/OciLibrary.h"

namespace kestrel {

namespace {

class OciDriver : public Driver {
 public:
  explicit OciDriver(std::string libraryPath)
      : libraryPath_(libraryPath.empty() ? DefaultOracleClientLibrary() : std::move(libraryPath)) {}

  std::unique_ptr<Connection> Connect(const ConnectParams& params) override {
    if (!library_) library_ = oci::OciLibrary::Load(libraryPath_);
    return oci::OciConnection::Open(library_, params);
  }

 private:
  std::string libraryPath_;
  std::shared_ptr<const oci::OciLibrary> library_;
};

}  // namespace

std::unique_ptr<Driver> MakeOciDriver(std::string libraryPath) {
  return std::make_unique<OciDriver>(std::move(libraryPath));
}

}  // namespace kestrel
