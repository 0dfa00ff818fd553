#!/usr/bin/env bash
# Cross-builds the core (everything but the window) and its tests for 64-bit Windows with
# mingw-w64 into build/windows, and runs the tests under Wine. No debug information and no
# optimisation: the build is most of the cost, and the tests are light.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/install-deps.sh scripts/debian-packages-windows.txt

dir=build/windows
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O0 -DCMAKE_C_FLAGS_RELEASE=-O0 \
  -DKESTREL_WERROR=ON ${KESTREL_CMAKE_CCACHE:-} >/dev/null

# Wine keeps its Windows folders in the build tree, away from the user's own; one wineserver for
# the whole run, rather than one started and stopped per program.
export WINEPREFIX=$root/$dir/wine WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot --init >/dev/null 2>&1 || true

cmake --build "$dir" -j "$(nproc)"
# Tests that cannot hold under Wine, as a ctest -E pattern of their names, each with its reason.
exclude=''
# Where the machine refuses to turn address randomisation off (see the toolchain file), a program
# under Wine now and then dies before its first line: there a failed test gets one more try.
repeat=''
setarch x86_64 -R true >/dev/null 2>&1 || repeat='--repeat until-pass:2'
cd "$dir"
ctest --output-on-failure -j "$(nproc)" --timeout 300 ${repeat} ${exclude:+-E "$exclude"}
