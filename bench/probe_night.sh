#!/usr/bin/env bash
# The night foreseen against the night run: the probe (/PROBE) on the site bench/night.sh made at
# [rows] (run that first), into the stand-in with the same server model, each rate measured for
# the probe's default time. Prints the probe's estimate, the night's own Copy Rows line, and
#   probe: <rows> rows, Copy Rows foreseen <s> s, run <s> s, <ratio>x
#
#   bench/probe_night.sh [rows]
set -euo pipefail
source "$(dirname "$0")/night-setup.sh"
night=$work/night-$rows.txt
[ -f "$night" ] || { echo "no $night: run bench/night.sh $rows first" >&2; exit 2; }

log=$work/probe-$rows.txt
(cd "$work" && "$program" "/SAMPLE=$work/sample-$rows,rows=$rows" /PROBE >"$log" 2>&1) || true
sed -n '/^Night foreseen:/,/^Scratch user/p' "$log" | grep -v '^Scratch user' | sed "s/^/probe $rows rows: /"
errors=$(sed -n 's/^Error log: //p' "$log")
foreseen=$(sed -n 's/.*Night foreseen in seconds: Copy Rows \([0-9.]*\),.*/\1/p' "$errors")
run=$(sed -n 's/^Copy Rows: .*, \([0-9.]*\) s, [0-9]* rows\/s.*/\1/p' "$night")
grep '^Copy Rows:' "$night" | sed "s/^/night $rows rows: /"
printf 'probe: %s rows, Copy Rows foreseen %s s, run %s s, %.2fx\n' "$rows" "$foreseen" "$run" \
  "$(awk -v a="$foreseen" -v b="$run" 'BEGIN { print a / b }')"
