#!/usr/bin/env bash
# The main window opens fitted to the screen and placed on it under a real
# window manager, whose frame exists only once the window is shown: a saved
# scale too large for the screen, both panels at full scale (also where the
# frame comes seconds late), both panels on screens too short for the whole
# memory panel (1920x1080 at 200 % is 960x540), and the memory panel there
# where the window manager answers late, in batches.
# Usage: xdotool_placement_e2e.sh path/to/corvane
set -euo pipefail
exe=$1
for tool in Xvfb openbox xdotool xprop xwininfo; do command -v $tool >/dev/null || { echo "$tool is absent"; exit 77; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe FOLDER="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane"
mkdir -p "$FOLDER"

# check SCREEN SETTINGS: opens the program on a screen of that size with
# those settings and checks that the whole framed window lies on the screen.
check() {
    printf "%s" "$2" >"$FOLDER/Settings.txt"
    E2E_SCREEN=$1 bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-screen 0 ${1}x24" bash -euo pipefail ${E2E_TRACE:+-x} -c '
    export QT_QPA_PLATFORM=xcb
    source "$E2E_LIB"
    if [ -n "${E2E_LATE_WM:-}" ]; then
        # A window manager that frames the window only seconds after it is shown.
        start_app; sleep 4; start_wm
    else
        start_wm; start_app
    fi
    if [ -n "${E2E_FOLDED:-}" ]; then
        # While the window still settles, the window manager answers late and
        # the calculator reads its reports in a batch, of which Qt keeps only
        # the last. The calculator sees its frame put above the screen and
        # asks to go back; the manager answers, then moves the window above
        # again; the calculator reads only that it is where it was last seen.
        framed() { seen=$(xprop -id "$wid" _NET_FRAME_EXTENTS 2>&1); [[ "$seen" == *=* ]]; }
        at_top() { seen=$(xwininfo -id "$wid" | grep "Absolute upper-left Y"); [[ "$seen" == *" 0" ]]; }
        above() { kill -STOP $pid; kill -CONT $wm; xdotool windowmove "$wid" "$x0" 0; wait_for 30 at_top; kill -STOP $wm; kill -CONT $pid; }
        wait_for 30 framed
        x0=$(xwininfo -id "$wid" | sed -n "s/^ *Absolute upper-left X: *//p")
        kill -STOP $wm
        above
        sleep 0.5  # the calculator asks to go back; the manager has not answered
        above
        kill -CONT $wm
    fi
    placed "$wid"  # the frame arrives and the window settles
    # xwininfo, not xdotool: xdotool counts a reparented window'"'"'s frame twice.
    info=$(xwininfo -id "$wid")
    field() { echo "$info" | sed -n "s/^ *$1: *//p"; }
    X=$(field "Absolute upper-left X"); Y=$(field "Absolute upper-left Y"); WIDTH=$(field Width); HEIGHT=$(field Height)
    read -r left right top bottom < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed "s/.*= //; s/,//g")
    sw=${E2E_SCREEN%x*}; sh=${E2E_SCREEN#*x}
    echo "client ${WIDTH}x${HEIGHT}+${X}+${Y}, frame $left $right $top $bottom, screen $E2E_SCREEN"
    ok=1
    [ $((Y - top)) -ge 0 ] || { echo "the title bar is above the screen"; ok=0; }
    [ $((X - left)) -ge 0 ] || { echo "the frame is left of the screen"; ok=0; }
    [ $((Y + HEIGHT + bottom)) -le "$sh" ] || { echo "the bottom is below the screen"; ok=0; }
    [ $((X + WIDTH + right)) -le "$sw" ] || { echo "the right edge is beyond the screen"; ok=0; }
    kill -TERM $pid; wait $pid || true
    [ $ok = 1 ]
    '
}

check 1920x1080 '{"WScale":1.0}'
check 1920x1200 '{"WScale":1.0,"WTape":true,"WStkFin":true}'
check 1024x600 '{"WScale":0.5}'
# Short screens with both panels: the memory panel gives way below the face.
check 1024x600 '{"WScale":0.25,"WTape":true,"WStkFin":true}'
E2E_LATE_WM=1 check 1920x1200 '{"WScale":1.0,"WTape":true,"WStkFin":true}'
QT_SCALE_FACTOR=2 E2E_FOLDED=1 check 1920x1080 '{"WScale":0.25,"WStkFin":true}'
QT_SCALE_FACTOR=2 check 1920x1080 '{"WScale":0.25,"WTape":true,"WStkFin":true}'
echo "the window opens on the screen under a window manager"
