# Sourced by bench/night.sh and bench/probe_night.sh: the rows, the build, the sites' folder and the
# stand-in's server model they share, and the program built.
root=$(cd "$(dirname "$0")/.." && pwd)
rows=${1:-200000}
build=${KESTREL_BUILD:-$root/build/release}
work=${KESTREL_NIGHT_DIR:-$root/build/night}
cmake --build "$build" -j2 --target MgrKestrel kestrel_oci_standin >/dev/null
program=$build/src/window/MgrKestrel
export KESTREL_STANDIN_RTT_US=500 KESTREL_STANDIN_ROW_US=100
