#!/bin/sh
# Runs one test with a PulseAudio server of its own whose default sink is the
# null sink qv_null, so that what one test plays or records never reaches a
# test running beside it. Without PulseAudio the test runs as it is.
if ! command -v pulseaudio >/dev/null 2>&1; then exec "$@"; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/qvsnd.XXXXXX") || exit 1
mkdir -p "$dir/run/pulse" "$dir/home"
chmod 700 "$dir/run"
PULSE_SERVER="unix:$dir/run/pulse/native"
export PULSE_SERVER
# The server dies with this script, also when CTest kills it on a time-out.
HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" XDG_CONFIG_HOME="$dir/home" \
  setpriv --pdeathsig KILL pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/run/pulse/native" \
  --load="module-null-sink sink_name=qv_null" \
  --load="module-always-sink" </dev/null >"$dir/log" 2>&1 &
server=$!
# The folder goes also when the script is told to stop.
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' HUP INT TERM
i=0
until pactl info >/dev/null 2>&1; do
  if [ "$i" -ge 1200 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "the test's own sound server did not start:" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  sleep 0.05
  i=$((i + 1))
done
pactl set-default-sink qv_null >/dev/null 2>&1
"$@"
