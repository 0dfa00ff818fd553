# What the Windows build takes in place of Linux's packages: Debian has no mingw builds of fmt,
# nlohmann-json, xxHash or GoogleTest, so the header-only libraries come from Debian's headers and
# GoogleTest from its sources. Debian's /usr/include never goes on the include path: a folder in
# the build tree holds links to just these headers.
set(KESTREL_WINDOWS_INCLUDE ${CMAKE_BINARY_DIR}/windows-include)
file(MAKE_DIRECTORY ${KESTREL_WINDOWS_INCLUDE})
foreach(header fmt nlohmann xxhash.h)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} is missing: install the Debian packages of scripts/debian-packages.txt")
  endif()
  file(CREATE_LINK /usr/include/${header} ${KESTREL_WINDOWS_INCLUDE}/${header} SYMBOLIC)
endforeach()

# The targets under the names the Linux packages give them, so every library links them alike.
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${KESTREL_WINDOWS_INCLUDE})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${KESTREL_WINDOWS_INCLUDE})
add_library(PkgConfig::XXHASH INTERFACE IMPORTED)
target_include_directories(PkgConfig::XXHASH SYSTEM INTERFACE ${KESTREL_WINDOWS_INCLUDE})
target_compile_definitions(PkgConfig::XXHASH INTERFACE XXH_INLINE_ALL)
# Windows' own ODBC driver manager.
add_library(ODBC::ODBC INTERFACE IMPORTED)
target_link_libraries(ODBC::ODBC INTERFACE odbc32)

# GoogleTest from Debian's sources, built with the project's compiler.
function(kestrel_windows_googletest)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endfunction()
