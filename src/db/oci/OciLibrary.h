#pragma once
// Loading of the Oracle client library at run time. Nothing else in the program links against it,
// so the program starts and runs its other pages on a machine without Oracle software.

#include <memory>
#include <string>

#include "db/oci/OciDeclarations.h"

namespace kestrel::oci {

// The default library name of the platform: "libclntsh.so" on Linux, "oci.dll" on Windows.
const char* DefaultClientLibrary();

// A loaded client library with every entry point the driver uses. The library stays loaded as
// long as any copy of the shared pointer lives (connections keep one).
class OciLibrary {
 public:
  // Loads `path` (a name the platform's loader searches, or a full path) and resolves every entry
  // point. Throws std::runtime_error naming the library and saying how to install Oracle Instant
  // Client when it cannot be loaded, or naming the entry point it lacks.
  static std::shared_ptr<const OciLibrary> Load(const std::string& path);

  ~OciLibrary();
  OciLibrary(const OciLibrary&) = delete;
  OciLibrary& operator=(const OciLibrary&) = delete;

  const OciApi& Api() const { return api_; }
  const std::string& Path() const { return path_; }

 private:
  OciLibrary(std::string path, void* module) : path_(std::move(path)), module_(module) {}
  std::string path_;
  void* module_;
  OciApi api_;
};

}  // namespace kestrel::oci
