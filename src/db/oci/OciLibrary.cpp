#include "db/oci/OciLibrary.h"

#include <fmt/format.h>

#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace kestrel::oci {

namespace {

#ifdef _WIN32
void* OpenModule(const std::string& path, std::string& why) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) why = fmt::format("Windows error {}", GetLastError());
  return reinterpret_cast<void*>(module);
}
void* FindSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
constexpr const char* kLoaderHint = "add its folder to PATH";
#else
void* OpenModule(const std::string& path, std::string& why) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* text = dlerror();
    why = text ? text : "unknown reason";
    // The loader's text starts with the name again; the caller shows the name already.
    if (why.starts_with(path + ": ")) why.erase(0, path.size() + 2);
  }
  return module;
}
void* FindSymbol(void* module, const char* name) {
  return dlsym(module, name);
}
constexpr const char* kLoaderHint = "add its folder to LD_LIBRARY_PATH (or register it with ldconfig)";
#endif

}  // namespace

const char* DefaultClientLibrary() {
#ifdef _WIN32
  return "oci.dll";
#else
  return "libclntsh.so";
#endif
}

std::vector<std::string> ClientLibraryCandidates(const std::string& path) {
  std::vector<std::string> candidates{path};
#ifndef _WIN32
  // Instant Client ships the library under its versioned name; the unversioned link exists only
  // where someone made it.
  static constexpr const char* kUnversioned = "libclntsh.so";
  const bool unversioned = path == kUnversioned || path.ends_with(std::string("/") + kUnversioned);
  if (unversioned) {
    for (const char* version : {"23.1", "21.1", "20.1", "19.1", "18.1", "12.1", "11.1"})
      candidates.push_back(path + "." + version);
  }
#endif
  return candidates;
}

std::shared_ptr<const OciLibrary> OciLibrary::Load(const std::string& configured) {
  void* module = nullptr;
  std::string path;
  std::string tried;
  for (const std::string& candidate : ClientLibraryCandidates(configured)) {
    std::string why;
    module = OpenModule(candidate, why);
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
                    configured, tried, kLoaderHint));
  }
  // The module is never closed: the client library keeps threads and handlers of its own that
  // must not outlive its code, so it stays loaded until the process ends.
  std::shared_ptr<OciLibrary> library(new OciLibrary(path, module));
  OciApi& api = library->api_;
#define KESTREL_OCI_RESOLVE(name)                                                                            \
  api.name = reinterpret_cast<Fn##name>(FindSymbol(module, #name));                                          \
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
