#!/bin/sh
# Runs one test on an X server of its own, so that the keys, pointer,
# clipboard and screen of tests running side by side never reach each other.
# Without Xvfb the test runs on whatever display it was given.
if ! command -v Xvfb >/dev/null 2>&1; then exec "$@"; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/qvx.XXXXXX") || exit 1
# The server dies with this script, also when CTest kills it on a time-out.
setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp \
  3>"$dir/display" </dev/null >"$dir/log" 2>&1 &
xpid=$!
i=0
while [ ! -s "$dir/display" ] && [ "$i" -lt 1200 ]; do
  sleep 0.05
  i=$((i + 1))
done
if [ ! -s "$dir/display" ]; then
  echo "the test's own X server did not start:" >&2
  cat "$dir/log" >&2
  kill "$xpid" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
DISPLAY=":$(head -n1 "$dir/display")"
export DISPLAY
"$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
rm -rf "$dir"
exit "$rc"
