#!/usr/bin/env bash
# The paper tape with real X events: opens it from the View menu, turns
# tape printing on with its Trace button, types 2 ENTER 3 +, quits and finds
# the lines in "PaperData.txt"; the restarted tape holds them and goes on
# from there, and a SIGTERM saves it too. The save-selection dialog's title
# is its own, with nothing appended.  Usage: xdotool_panels_e2e.sh corvane
set -euo pipefail
exe=$1
command -v Xvfb >/dev/null || { echo "Xvfb is absent"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is absent"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe TAPE="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane/PaperData.txt" TITLE=$work/title

bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-screen 0 1280x1024x24" bash -euo pipefail -c '
export QT_QPA_PLATFORM=xcb
source "$E2E_LIB"
# The tape panel stands at the right, the Trace button second from the
# left at its foot (its middle 95 pixels in, 25 up from the bottom).
trace() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove --window "$wid" $((WIDTH - 250 + 95)) $((HEIGHT - 25)) click 1
    focus_window "$wid"
}
# Ctrl+S opens the save-selection dialog; its title, as the window manager
# reads it, goes to $TITLE; Escape closes it.
title() {
    local dlg
    xdotool key --delay 60 ctrl+s
    dlg=$(find_titled "^Untitled")
    [ -n "$dlg" ] || { echo "the save-selection dialog did not open"; exit 1; }
    xdotool getwindowname "$dlg" >"$TITLE"
    focus_window "$dlg"
    xdotool key Escape
    wait_for 30 gone "^Untitled" || { echo "the save-selection dialog did not close"; exit 1; }
    focus_window "$wid"
}
width() { eval "$(xdotool getwindowgeometry --shell "$wid")"; echo "$WIDTH"; }
wider() {
    local w
    w=$(width)
    seen="the window is $w pixels wide"
    [ "$w" -gt "$1" ]
}
# View > Paper Tape, once the window has grown to hold the tape.
show_tape() {
    local before
    before=$(width)
    xdotool key --delay 150 alt+v Return
    wait_for 30 wider "$before" || { echo "the tape did not open"; exit 1; }
}
expect() {
    local want
    want=$(printf "$1")
    [ "$(cat "$TAPE")" = "$want" ] || { echo "$2"; echo "PaperData.txt holds:"; cat -A "$TAPE"; exit 1; }
}

session "show_tape; trace; xdotool type --delay 60 \"2
3+\""
expect "[ ENTER ]\t 2.00\r\n\t 3.00\r\n[ + ] =\t 5.00\r" "after 2 ENTER 3 + on the tape: wrong lines"

# The tape comes back shown and printing; SIGTERM saves like Exit.
session "xdotool type --delay 60 4+" TERM
expect "[ ENTER ]\t 2.00\r\n\t 3.00\r\n[ + ] =\t 5.00\r\n\t 4.00\r\n[ + ] =\t 9.00\r" "after a restart, 4 + and SIGTERM: wrong lines"
# The save-selection dialog is titled "Untitled" and nothing more.
session title
[ "$(cat "$TITLE")" = "Untitled" ] || { echo "the save-selection dialog is titled \"$(cat "$TITLE")\""; exit 1; }
echo "the tape opens from the View menu, prints, survives a restart and a signal"
'
