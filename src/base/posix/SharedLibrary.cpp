#include "base/SharedLibrary.h"

#include <dlfcn.h>

namespace kestrel {

void* OpenSharedLibrary(const std::string& path, std::string& why) {
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* text = ::dlerror();
    why = text ? text : "unknown reason";
    // The loader's text starts with the name again; the caller shows the name already.
    if (why.starts_with(path + ": ")) why.erase(0, path.size() + 2);
  }
  return library;
}

void* SharedLibrarySymbol(void* library, const char* name) {
  return ::dlsym(library, name);
}

const char* SharedLibraryLoaderHint() {
  return "add its folder to LD_LIBRARY_PATH (or register it with ldconfig)";
}

}  // namespace kestrel
