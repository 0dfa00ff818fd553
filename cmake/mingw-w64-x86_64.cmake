# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, which std::thread needs). The programs run here under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTREL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTREL_MINGW_PREFIX}-windres)

# Only the cross root's headers and libraries: nothing of Linux's /usr/include leaks in.
set(CMAKE_FIND_ROOT_PATH /usr/${KESTREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread linked in, so a program runs without DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest (and gtest_discover_tests) run the programs through Wine, with the address space laid out
# without randomisation where the machine lets us: otherwise now and then a program dies before
# its first line ("failed to map the shared user data", c0000018), as something Linux placed at
# random sits where Wine must map Windows' fixed pages.
find_program(KESTREL_WINE NAMES wine wine64 REQUIRED)
find_program(KESTREL_SETARCH setarch)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTREL_WINE})
if(KESTREL_SETARCH)
  execute_process(COMMAND ${KESTREL_SETARCH} x86_64 -R true RESULT_VARIABLE kestrel_setarch_result
                  OUTPUT_QUIET ERROR_QUIET)
  if(kestrel_setarch_result EQUAL 0)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTREL_SETARCH} x86_64 -R ${KESTREL_WINE})
  endif()
endif()
