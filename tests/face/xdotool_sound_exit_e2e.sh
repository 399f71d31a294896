#!/usr/bin/env bash
# Quits again and again with speech on and a sound server running, right
# after spoken keys, sounds and the ON key: every exit must be clean (no
# crash, no sound-server assertion). The server is PulseAudio with a null
# sink.  Usage: xdotool_sound_exit_e2e.sh path/to/corvane [runs]
set -euo pipefail
exe=$1
runs=${2:-10}
command -v Xvfb >/dev/null || { echo "Xvfb is absent"; exit 77; }
command -v pulseaudio >/dev/null || { echo "pulseaudio is absent"; exit 77; }

work=$(mktemp -d)
export XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run HOME=$work/home
mkdir -p -m 700 "$work/run" "$work/home"
export PULSE_SERVER=unix:$work/run/pulse.sock
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-native-protocol-unix socket=$work/run/pulse.sock auth-anonymous=1" \
    --load="module-null-sink" >"$work/pulse.log" 2>&1 &
pulse=$!
trap 'kill "$pulse" 2>/dev/null || true; wait "$pulse" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 600); do [ -S "$work/run/pulse.sock" ] && break; sleep 0.05; done
if [ ! -S "$work/run/pulse.sock" ]; then
    echo "PulseAudio could not start here:"; cat "$work/pulse.log"; exit 77
fi

folder="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane"
mkdir -p "$folder"
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe FOLDER=$folder RUNS=$runs WORK=$work

bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-screen 0 1280x1024x24" bash -euo pipefail -c '
export QT_QPA_PLATFORM=xcb
source "$E2E_LIB"
for run in $(seq "$RUNS"); do
    # Odd runs quit with the ON key, even ones by SIGTERM, each right after
    # keys whose names are being spoken and whose clicks are playing.
    if [ $((run % 2)) = 1 ]; then onkey=true; else onkey=false; fi
    printf "{\"SPEAK\":true,\"ONKEY\":%s}" "$onkey" > "$FOLDER/Settings.txt"
    "$EXE" 2>"$WORK/err.$run" & pid=$!
    wid=$(find_window "$APP_TITLE")
    [ -n "$wid" ] || { echo "run $run: the calculator'"'"'s window did not appear"; cat "$WORK/err.$run"; exit 1; }
    focus_window "$wid"
    xdotool type --delay 30 "12+3"
    if [ "$onkey" = true ]; then xdotool type --delay 0 "q"; else kill -TERM "$pid"; fi
    ends "$pid" 30 || { echo "run $run (ON key quits: $onkey) did not end"; cat "$WORK/err.$run"; exit 1; }
    status=$rc
    if [ "$status" != 0 ] || grep -qiE "assert|free\(\)|invalid pointer|double free|corrupted|segmentation" "$WORK/err.$run"; then
        echo "run $run (ON key quits: $onkey): exit status $status"; cat "$WORK/err.$run"; exit 1
    fi
done
echo "$RUNS exits with speech and sounds playing were clean"
'
