#pragma once
// Shared libraries loaded at run time (the Oracle client library).

#include <string>

namespace kestrel {

// Opens the library `path` (a name the platform's loader searches, or a full path). nullptr and
// the loader's reason in `why` when it cannot be loaded. A library opened is never closed.
void* OpenSharedLibrary(const std::string& path, std::string& why);
// The entry point `name` of `library`; nullptr when it has none.
void* SharedLibrarySymbol(void* library, const char* name);
// How to make the loader find a library: "add its folder to LD_LIBRARY_PATH (or register it with
// ldconfig)", "add its folder to PATH".
const char* SharedLibraryLoaderHint();

}  // namespace kestrel
