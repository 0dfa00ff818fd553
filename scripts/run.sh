#!/usr/bin/env bash
# Installs what is missing, builds the wizard (and the stand-in Oracle client library that the
# sample site uses) and starts it. Arguments go to the program (for example /SAMPLE, /A, /CHECK,
# /INI=path). Without a display only the unattended run (/A) and the pre-flight check (/CHECK) can
# run: the first goes headless by itself, the second opens no window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  unattended=0
  for arg in "$@"; do
    if [ "${arg^^}" = /A ] || [ "${arg^^}" = /CHECK ]; then unattended=1; fi
  done
  if [ "$unattended" = 0 ]; then
    echo "No display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset): run unattended with ./scripts/run.sh /A [/INI=<settings file>] or ./scripts/run.sh /SAMPLE /A, which need none." >&2
    exit 2
  fi
fi
scripts/install-deps.sh
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_BUILD_TESTS=OFF >/dev/null
cmake --build build/app -j "$(nproc)" --target MgrKestrel kestrel_oci_standin
exec build/app/src/window/MgrKestrel "$@"
