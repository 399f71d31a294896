#!/usr/bin/env bash
# Drives the real window with real X key events: types a calculation, quits
# with File > Exit's shortcut or a signal, checks the saved memory, restarts
# and sees the result come back; after two menus in a row the keys are still
# the calculator's.  Usage: xdotool_e2e.sh path/to/corvane
set -euo pipefail
exe=$1
for tool in Xvfb openbox xdotool; do command -v $tool >/dev/null || { echo "$tool is absent"; exit 77; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe MEMORY="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane/Memory.txt"

bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-screen 0 1280x1024x24" bash -euo pipefail -c '
export QT_QPA_PLATFORM=xcb
source "$E2E_LIB"
value() { grep -o "\"$1\":[^,}]*" "$MEMORY" | cut -d: -f2; }

session "xdotool type --delay 60 \"12.5
3+\""
x=$(value Stk-X)
[ "$x" = "15.5" ] || { echo "after 12.5 ENTER 3 +: X is $x, expected 15.5"; exit 1; }

# The restarted calculator holds 15.5: doubling it gives 31.
session "xdotool type --delay 60 2*"
x=$(value Stk-X)
[ "$x" = "31.0" ] || { echo "after restart and 2 x: X is $x, expected 31.0"; exit 1; }

# A held key types once, whatever its repeats; SIGTERM saves like Exit.
session "xdotool keydown 7; sleep 1; xdotool keyup 7" TERM
x=$(value Stk-X); y=$(value Stk-Y)
[ "$x $y" = "7.0 31.0" ] || { echo "after holding 7 and SIGTERM: X, Y are $x, $y, expected 7.0, 31.0"; exit 1; }
# Two menus in a row, each closed with Escape, under a window manager: the
# next digit still reaches the calculator.
start_wm
two_menus() {
    for letter in e f; do
        xdotool key alt+$letter
        wait_for 30 at_least_windows "$pid" 2 || { echo "menu $letter did not open"; exit 1; }
        xdotool key Escape
        wait_for 30 at_most_windows "$pid" 1 || { echo "menu $letter did not close"; exit 1; }
    done
    xdotool type --delay 60 5
}
session two_menus
x=$(value Stk-X); y=$(value Stk-Y)
[ "$x $y" = "5.0 7.0" ] || { echo "after two menus and 5: X, Y are $x, $y, expected 5.0, 7.0"; exit 1; }
echo "PC keyboard, menus, quit, signal and restore work"
'
