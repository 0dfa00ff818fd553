#pragma once
// The Oracle driver: OCI from the Oracle client library, loaded on the first Connect.

#include <memory>
#include <string>

#include "db/Driver.h"

namespace kestrel {

// A driver that loads `libraryPath` (a name the platform's loader searches or a full path;
// empty: "libclntsh.so", "oci.dll" on Windows) when it first connects. Creating the driver loads
// nothing; Connect throws std::runtime_error naming the library, with how to install Oracle
// Instant Client, while the library cannot be loaded, and tries again on the next Connect.
// ConnectParams::server is "host:port:SID" (or any connect string Oracle takes).
std::unique_ptr<Driver> MakeOciDriver(std::string libraryPath = {});

}  // namespace kestrel
