#!/usr/bin/env bash
# The whole night as a benchmark: the sample site migrated by the unattended run (/SAMPLE /A) into
# the stand-in with its server model (500 us a round trip, 100 us of server time a row written),
# four sessions, the content verification on, once at [rows] (200000 by default) and once at ten
# times that. Prints one line per step with its time, then
#   night: <rows> rows, <s> s; <10x rows> rows, <s> s, <ratio>x the time for 10x the rows
# The sites are made (not timed) under $KESTREL_NIGHT_DIR (build/night by default) and kept, so a
# second run reuses them; the program comes from $KESTREL_BUILD (build/release by default).
#
#   bench/night.sh [rows]
set -euo pipefail
source "$(dirname "$0")/night-setup.sh"
mkdir -p "$work"

# Runs the night at $1 rows; prints its step lines and leaves its time in $seconds.
night() {
  local n=$1 site=$work/sample-$1 log=$work/night-$1.txt
  # Each night starts from an empty Oracle; the making of a new site is not timed.
  rm -f "$site"/oracle.db* "$site"/MgrKestrel.progress
  local start end made
  start=$(date +%s.%N)
  (cd "$work" && "$program" "/SAMPLE=$site,rows=$n" /A >"$log" 2>&1) || true
  end=$(date +%s.%N)
  made=$(sed -n '1s/.*; made in \([0-9.]*\) s$/\1/p' "$log")
  seconds=$(awk -v a="$start" -v b="$end" -v m="${made:-0}" 'BEGIN { printf "%.1f", b - a - m }')
  sed -n 's/^[0-9:]* \(.*\) finished in \([0-9:]*\)$/\1 \2/p' "$log" | while read -r line; do
    local step=${line% *} t=${line##* }
    IFS=: read -r h m s <<<"$t"
    printf 'night %s rows: %-20s %6d s\n' "$n" "$step" $((10#$h * 3600 + 10#$m * 60 + 10#$s))
  done
  grep -E '^(Copy Rows:|Refused rows:)' "$log" | sed "s/^/night $n rows: /" || true
  printf 'night %s rows: %-20s %6.1f s\n' "$n" "whole run" "$seconds"
}

night "$rows"
small=$seconds
big_rows=$((rows * 10))
night "$big_rows"
big=$seconds
printf 'night: %s rows, %.1f s; %s rows, %.1f s, %.2fx the time for 10x the rows\n' \
  "$rows" "$small" "$big_rows" "$big" "$(awk -v a="$small" -v b="$big" 'BEGIN { print b / a }')"
