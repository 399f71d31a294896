#!/usr/bin/env bash
# A program that divides by zero, run from the real window at normal speed
# and fast: the error box opens by itself when the run stops, and after it
# is closed the next key only types its digit.
#   Usage: xdotool_runreport_e2e.sh path/to/corvane
set -euo pipefail
exe=$1
command -v Xvfb >/dev/null || { echo "Xvfb is absent"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
folder="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane"
mkdir -p "$folder"
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe FOLDER=$folder

bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-screen 0 1280x1024x24" bash -euo pipefail -c '
export QT_QPA_PLATFORM=xcb
source "$E2E_LIB"
value() { grep -o "\"$1\":[^,}]*" "$FOLDER/Memory.txt" | cut -d: -f2; }
windows() { xdotool search --onlyvisible --class corvane 2>/dev/null | wc -l; }
windows_are() { [ "$(windows)" = "$1" ]; }
# await N TEXT: this many windows (the calculator, and the box), or TEXT.
await() { wait_for 30 windows_are "$1" || { echo "$2"; exit 1; }; }
# R/S from line 001; the box must open with no key pressed, then Ok, then 1.
run_and_answer() {
    xdotool type --delay 60 gD001R
    await 2 "$1: no error box opened when the run stopped"
    xdotool key Return
    await 1 "$1: the error box did not close"
    focus_window "$wid"  # no window manager gives it back
    xdotool type --delay 60 1
}
for speed in normal fast; do
    [ $speed = fast ] && echo "{\"FAST\":true}" > "$FOLDER/Settings.txt"
    # 001 1, 002 ENTER, 003 0, 004 divide: stored once, kept in Memory.txt.
    program="xdotool type --delay 60 fR1; xdotool key Return; xdotool type --delay 60 0/fR;"
    [ $speed = fast ] && program=""
    session "$program run_and_answer $speed"
    # The run left 0 over 1; the 1 typed after the box lifted them.
    [ "$(value Stk-X) $(value Stk-Y) $(value Stk-Z)" = "1.0 0.0 1.0" ] ||
        { echo "$speed: X Y Z are $(value Stk-X) $(value Stk-Y) $(value Stk-Z), expected 1.0 0.0 1.0"; exit 1; }
done
echo "a run that stops on an error shows its report at once, normal and fast"
'
