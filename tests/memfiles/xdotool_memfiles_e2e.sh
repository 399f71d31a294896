#!/usr/bin/env bash
# Saves the calculator's memory through File > Save..., resets the calculator
# with Edit > Reset Calculator, opens the file again through File > Open...
# and finds the values back, with real X key events in the real window.
# Usage: xdotool_memfiles_e2e.sh path/to/corvane
set -euo pipefail
exe=$1
command -v Xvfb >/dev/null || { echo "Xvfb is absent"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is absent"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data HOME=$work/home
mkdir -p "$HOME"
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe MEMORY="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane/Memory.txt" FILE=$work/saved.k7q

bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-screen 0 1280x1024x24" bash -euo pipefail -c '
export QT_QPA_PLATFORM=xcb
source "$E2E_LIB"
# Waits for a visible window of that exact title and gives it the focus.
focus() {
    local w
    w=$(find_window "$1")
    [ -n "$w" ] || { echo "no window \"$1\""; exit 1; }
    focus_window "$w"
}
# Types a path into the file dialog that has the focus and accepts it. A
# completion list may take the first Return, and goes while the dialog
# stays; the dialog then needs another.
closed_or_fewer() { gone "^$1\$" || { count_windows $pid; [ "$count" -lt "$2" ]; }; }
choose() {
    local n
    xdotool key --delay 60 ctrl+a
    xdotool type --delay 40 "$1"
    for _ in 1 2 3; do
        n=$(visible_windows $pid)
        xdotool key Return
        wait_for 30 closed_or_fewer "$2" "$n" || true
        gone "^$2\$" && return 0
    done
    echo "the \"$2\" dialog did not take the path $1"; exit 1
}
# Starts the calculator, runs the steps, quits with Ctrl+E from its window and waits.
session() {
    start_app
    eval "$1"
    focus "$APP_TITLE"
    quit_app
}
value() { grep -o "\"$2\":[^,}]*" "$1" | cut -d: -f2; }

# 12 ENTER 34, File > Save... with every box ticked, then Edit > Reset
# Calculator (the last item of the Edit menu).
session "xdotool type --delay 60 \"12
34\"
xdotool key --delay 60 ctrl+s
focus Untitled
xdotool key Return
focus \"Save As\"
choose \"$FILE\" \"Save As\"
focus \"Vantrel-K7Q Corvane\"
xdotool key --delay 100 alt+e Up Return"
[ -f "$FILE" ] || { echo "File > Save... wrote no file"; exit 1; }
x=$(value "$FILE" X); y=$(value "$FILE" Y)
[ "$x $y" = "34.0 12.0" ] || { echo "the saved file holds X, Y = $x, $y, expected 34.0, 12.0"; exit 1; }
x=$(value "$MEMORY" Stk-X); y=$(value "$MEMORY" Stk-Y)
[ "$x $y" = "0.0 0.0" ] || { echo "after Reset Calculator X, Y are $x, $y, expected 0.0, 0.0"; exit 1; }

# File > Open... brings the values back.
session "xdotool key --delay 60 ctrl+o
focus Open
choose \"$FILE\" Open"
x=$(value "$MEMORY" Stk-X); y=$(value "$MEMORY" Stk-Y)
[ "$x $y" = "34.0 12.0" ] || { echo "after File > Open... X, Y are $x, $y, expected 34.0, 12.0"; exit 1; }
echo "File > Save..., Reset Calculator and File > Open... work"
'
