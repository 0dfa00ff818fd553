#include "db/oci/OciLibrary.h"

#include <fmt/format.h>

#include <stdexcept>
#include <vector>

#include "base/PlatformDefaults.h"
#include "base/SharedLibrary.h"

namespace kestrel::oci {

std::shared_ptr<const OciLibrary> OciLibrary::Load(const std::string& configured) {
  void* module = nullptr;
  std::string path;
  std::string tried;
  for (const std::string& candidate : OracleClientLibraryCandidates(configured)) {
    std::string why;
    module = OpenSharedLibrary(candidate, why);
    if (module) {
      path = candidate;
      break;
    }
    tried += fmt::format("{}\n  \"{}\": {}", tried.empty() ? "" : ";", candidate, why);
  }
  if (!module) {
    throw std::runtime_error(
        fmt::format("Cannot load the Oracle client library \"{}\". Tried:{}.\nThe Oracle connection needs "
                    "Oracle Instant Client: install its Basic or Basic Light package and {}, or name the "
                    "library's full path as ClientLibrary in the [Oracle] section of the settings file.",
                    configured, tried, SharedLibraryLoaderHint()));
  }
  // The module is never closed: the client library keeps threads and handlers of its own that
  // must not outlive its code, so it stays loaded until the process ends.
  std::shared_ptr<OciLibrary> library(new OciLibrary(path, module));
  OciApi& api = library->api_;
#define KESTREL_OCI_RESOLVE(name)                                                                            \
  api.name = reinterpret_cast<Fn##name>(SharedLibrarySymbol(module, #name));                                 \
  if (!api.name) {                                                                                           \
    throw std::runtime_error(                                                                                \
        fmt::format("The Oracle client library \"{}\" has no entry point {}; install Oracle Instant Client " \
                    "11.2 or later.",                                                                        \
                    path, #name));                                                                           \
  }
  KESTREL_OCI_ENTRY_POINTS(KESTREL_OCI_RESOLVE)
#undef KESTREL_OCI_RESOLVE
  return library;
}

}  // namespace kestrel::oci
