#pragma once
// Loading of the Oracle client library at run time. Nothing else in the program links against it,
// so the program starts and runs its other pages on a machine without Oracle software.

#include <memory>
#include <string>
#include <vector>

#include "db/oci/OciDeclarations.h"

namespace kestrel::oci {

// A loaded client library with every entry point the driver uses. Once loaded, the module stays
// loaded until the process ends (it is never unloaded, also not when an entry point is missing).
class OciLibrary {
 public:
  // Loads the first of OracleClientLibraryCandidates(path) that the platform's loader opens (a name it
  // searches, or a full path) and resolves every entry point. Throws std::runtime_error naming
  // every path tried with the loader's reason and saying how to install Oracle Instant Client
  // when none loads, or naming the entry point the loaded library lacks.
  static std::shared_ptr<const OciLibrary> Load(const std::string& path);

  ~OciLibrary() = default;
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
