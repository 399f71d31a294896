#!/usr/bin/env bash
# The program among others on a desktop, under a window manager: a second
# start hands over to the running one, a crash leaves no lock that blocks the
# next start, a signal ends the program while a box is open, and error keys
# finished by a menu's focus change never bring it down.
# Usage: xdotool_instance_e2e.sh path/to/corvane
set -euo pipefail
exe=$1
for tool in xvfb-run openbox xdotool; do command -v $tool >/dev/null || { echo "$tool is absent"; exit 77; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$work/run"
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe FOLDER="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane"

xvfb-run -a -e /dev/stderr -s "-screen 0 1280x1024x24" bash -euo pipefail ${E2E_TRACE:+-x} -c '
export QT_QPA_PLATFORM=xcb
source "$E2E_LIB"
start_wm
value() { grep -o "\"$1\":[^,}]*" "$FOLDER/Memory.txt" | cut -d: -f2; }
windows() { xdotool search --onlyvisible --name "^Vantrel-K7Q Corvane$" 2>/dev/null | wc -l; }
boxes_shown() { [ "$(windows)" -ge 2 ]; }
forward() { [ "$(windows)" = 1 ] && [ "$(xdotool getactivewindow)" = "$first" ]; }
one_less() { dead "$pid" || [ "$(windows)" -lt "$1" ]; }
start() { start_app || true; }
quit() { xdotool key --delay 60 ctrl+e; ends "$pid" 30; [ $rc -eq 0 ] || { echo "the program ended with $rc"; exit 1; }; }

# A second start on the same data folder brings the first forward and ends;
# the first keeps what was typed in it and saves it.
start
first=$wid
xdotool type --delay 60 "111s5"
xdotool windowminimize --sync "$first"
"$EXE" & second=$!
ends "$second" 30 || exit 1
[ $rc -eq 0 ] || { echo "the second start ended with $rc"; exit 1; }
wait_for 30 forward || true
[ "$(windows)" = 1 ] || { echo "the running window did not come forward"; exit 1; }
[ "$(xdotool getactivewindow)" = "$first" ] || { echo "the running window was not activated"; exit 1; }
quit
[ "$(value REG-05)" = "111.0" ] || { echo "R5 is $(value REG-05), expected 111.0"; exit 1; }

# A crash leaves its lock behind; the next start takes it over.
start
kill -9 "$pid"; wait "$pid" 2>/dev/null || true
start
[ "$(windows)" = 1 ] || { echo "no window after a crash"; exit 1; }
quit

# A report box at start-up, and SIGTERM while it is open: the program saves
# and ends.
rm -f "$FOLDER/PaperData.txt"; mkdir "$FOLDER/PaperData.txt"
rm -f "$FOLDER/Memory.txt"
start
wait_for 30 boxes_shown || { echo "no start-up report"; exit 1; }
kill -TERM "$pid"
ends "$pid" 30 || exit 1
[ -f "$FOLDER/Memory.txt" ] || { echo "SIGTERM with a box open saved nothing"; exit 1; }
rm -rf "$FOLDER/PaperData.txt"

# Two error keys in quick succession, then Escape, Alt+F and Escape: the
# menu takes the focus from a key still down.
start
xdotool key --delay 10 t d
sleep 0.4; xdotool key Escape; sleep 0.2; xdotool key alt+f; sleep 0.3; xdotool key Escape
for i in $(seq 10); do
    dead "$pid" && break
    n=$(windows); [ "$n" -le 1 ] && break
    xdotool key Escape
    wait_for 5 one_less "$n" || true
done
kill -0 "$pid" 2>/dev/null || { ends "$pid" 1; echo "the program died ($rc) after error keys and a menu"; exit 1; }
xdotool windowactivate --sync "$wid" 2>/dev/null || true
quit
echo "one instance, stale locks, a signal with a box open and error keys under a menu work"
'
