#include "db/oci/OciLibrary.h"

#include <fmt/format.h>

#include <stdexcept>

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
void CloseModule(void* module) {
  FreeLibrary(static_cast<HMODULE>(module));
}
constexpr const char* kLoaderHint = "add its folder to PATH";
#else
void* OpenModule(const std::string& path, std::string& why) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* text = dlerror();
    why = text ? text : "unknown reason";
  }
  return module;
}
void* FindSymbol(void* module, const char* name) {
  return dlsym(module, name);
}
void CloseModule(void* module) {
  dlclose(module);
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

std::shared_ptr<const OciLibrary> OciLibrary::Load(const std::string& path) {
  std::string why;
  void* module = OpenModule(path, why);
  if (!module) {
    throw std::runtime_error(
        fmt::format("Cannot load the Oracle client library \"{}\": {}. The Oracle connection needs Oracle "
                    "Instant Client: install its Basic or Basic Light package and {}, or name the library's "
                    "full path as ClientLibrary in the [Oracle] section of the settings file.",
                    path, why, kLoaderHint));
  }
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

OciLibrary::~OciLibrary() {
  CloseModule(module_);
}

}  // namespace kestrel::oci
