#!/usr/bin/env bash
# How long the real window takes to open its File menu on Alt+F, first
# with nothing running, then during a fast run of slow lines (sixteen times
# RCL 0 and f AMORT of 99,999 periods, then GTO 001). Each figure is the
# time from the key to the menu being shown, polled with xdotool, so it
# includes the tools' own time: compare the two columns.
#   bash bench/menu_key_latency.sh build/bin/corvane [presses]
set -euo pipefail
exe=$(realpath "$1")
presses=${2:-8}
command -v Xvfb >/dev/null || { echo "Xvfb is absent"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data EXE=$exe PRESSES=$presses
mkdir -p "$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane"
# Fast execution on, no sounds.
echo '{"FAST":true,"BCLK":false,"BEFX":false}' >"$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane/Settings.txt"

bash "$(dirname "$0")/../tests/common/xvfb_session.sh" -s "-screen 0 1280x1024x24" bash -euo pipefail -c '
export QT_QPA_PLATFORM=xcb
"$EXE" & pid=$!
wid=$(timeout 10 xdotool search --sync --onlyvisible --name "^Vantrel-K7Q Corvane$" | head -1)
xdotool windowfocus --sync "$wid"
sleep 0.5
keys() { xdotool type --delay 40 "$1"; }
shown() { xdotool search --onlyvisible --class corvane 2>/dev/null | wc -l; }
# Default PC keys: f R = P/R, r = RCL, f n = AMORT, g D = GTO, s = STO,
# i, p, m = i, PV, PMT, c = CHS, R = R/S.
keys fR
for _ in $(seq 16); do keys r0; keys fn; done
keys gD001; keys fR
keys 99999s0; keys .5i; keys 100000p; keys 500cm; keys gD001
base=$(shown)
measure() {
  local times=""
  for _ in $(seq "$PRESSES"); do
    local t0 t1
    t0=$(date +%s%N)
    xdotool key alt+f
    while [ "$(shown)" -le "$base" ]; do :; done
    t1=$(date +%s%N)
    times="$times $(( (t1 - t0) / 1000000 ))"
    xdotool key Escape
    while [ "$(shown)" -gt "$base" ]; do sleep 0.01; done
    sleep 0.$((RANDOM % 5 + 2))
  done
  echo "$1 ms:$times"
}
keys R
sleep 1
measure "fast run    "
keys 0  # stops the run
sleep 1
measure "idle        "
# The periods amortized say the run went on while the menu opened.
xdotool key ctrl+e
wait "$pid" || true
echo "periods amortized: $(grep -o "\"Fin-N\":[^,]*" "$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane/Memory.txt" | cut -d: -f2)"
'
