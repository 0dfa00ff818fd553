#!/usr/bin/env bash
# The program stops before its window opens when the settings file holds a value outside its form
# ([Derivation], [Migrate] CopySessions): exit status 2, the key and its form on standard error,
# the settings file untouched.
#   setting_refused.sh PATH_TO_MgrKestrel SECTION_LINES EXPECTED_TEXT
set -euo pipefail
program=${1:?path of MgrKestrel}
section=${2:?lines of the settings file after [Connect], separated by \\r\\n}
expected=${3:?text standard error must hold}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '[Connect]\r\nORAUsername=sys\r\n%b\r\n' "$section" >"$dir/site.ini"
cp "$dir/site.ini" "$dir/before.ini"
status=0
QT_QPA_PLATFORM=offscreen timeout 60 "$program" "/INI=$dir/site.ini" 2>"$dir/stderr" >/dev/null || status=$?
if [ "$status" -ne 2 ]; then
  echo "exit status $status, expected 2" >&2
  cat "$dir/stderr" >&2
  exit 1
fi
grep -qF "$expected" "$dir/stderr" ||
  { echo "standard error does not name the key and its form:" >&2; cat "$dir/stderr" >&2; exit 1; }
cmp -s "$dir/site.ini" "$dir/before.ini" || { echo "the settings file was rewritten" >&2; exit 1; }
echo "refused as expected: $(cat "$dir/stderr")"
