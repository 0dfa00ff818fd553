#!/usr/bin/env bash
# The program stops before its window opens when [Derivation] holds a value outside its form:
# exit status 2, the key and its form on standard error, the settings file untouched.
#   derivation_refused.sh PATH_TO_MgrKestrel
set -euo pipefail
program=${1:?path of MgrKestrel}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '[Connect]\r\nORAUsername=sys\r\n[Derivation]\r\nPrefix=kstr\r\n' >"$dir/site.ini"
cp "$dir/site.ini" "$dir/before.ini"
status=0
QT_QPA_PLATFORM=offscreen timeout 60 "$program" "/INI=$dir/site.ini" 2>"$dir/stderr" >/dev/null || status=$?
if [ "$status" -ne 2 ]; then
  echo "exit status $status, expected 2" >&2
  cat "$dir/stderr" >&2
  exit 1
fi
grep -q 'Prefix=kstr is not a word of four ASCII letters, the first upper-case, the others lower-case' "$dir/stderr" ||
  { echo "standard error does not name the key and its form:" >&2; cat "$dir/stderr" >&2; exit 1; }
cmp -s "$dir/site.ini" "$dir/before.ini" || { echo "the settings file was rewritten" >&2; exit 1; }
echo "refused as expected: $(cat "$dir/stderr")"
