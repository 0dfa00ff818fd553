#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first under AddressSanitizer and
# UndefinedBehaviorSanitizer, then in a warnings-as-errors build. Warnings count in the second pass
# only: GCC 12 gives false -Wrestrict warnings on std::string code once the sanitizers instrument it.
# Between the two, a narrow ThreadSanitizer pass builds only the tests of the copy over several
# sessions (test_copy_threads) and runs them (a few minutes, most of it the build).
# Then the core cross-built for Windows and its tests under Wine (scripts/windows-check.sh).
# KESTREL_NO_SANITIZE=1 skips both sanitizer passes, KESTREL_NO_WINDOWS=1 the Windows pass (quicker
# local runs).
# Debug information is most of the build's cost: the sanitizer passes keep line tables only (-g1,
# enough for their reports' stack traces), the warnings pass none. The benchmarks are built in the
# warnings pass only: no test runs them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh

jobs=$(nproc)
lines_only='-O2 -g1 -DNDEBUG'
run_suite() {  # build-dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 900)
}

if [ "${KESTREL_NO_SANITIZE:-0}" != 1 ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  run_suite build/sanitize -DKESTREL_SANITIZE=ON -DKESTREL_WERROR=OFF -DKESTREL_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$lines_only" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$lines_only"
  unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

  echo "== Copy over several sessions under ThreadSanitizer"
  tsan=-fsanitize=thread
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SANITIZE=OFF \
    -DKESTREL_WERROR=OFF -DKESTREL_BUILD_WINDOW=OFF -DKESTREL_COPY_THREAD_TESTS=ON \
    -DCMAKE_CXX_FLAGS=$tsan -DCMAKE_C_FLAGS=$tsan -DCMAKE_EXE_LINKER_FLAGS=$tsan \
    -DCMAKE_SHARED_LINKER_FLAGS=$tsan "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$lines_only" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$lines_only" >/dev/null
  cmake --build build/tsan -j "$jobs" --target test_copy_threads
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/tests/oci/test_copy_threads
fi
if [ "${KESTREL_NO_WINDOWS:-0}" != 1 ]; then
  echo "== The core for Windows, its tests under Wine"
  scripts/windows-check.sh
fi
echo "== Tests"
run_suite build/release -DKESTREL_SANITIZE=OFF -DKESTREL_WERROR=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
