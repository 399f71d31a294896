#!/usr/bin/env bash
# The program among others on a desktop, under a window manager: a second
# start hands over to the running one (also on a read-only data folder,
# for a user to whom that holds), a stopped calculator keeps no start
# waiting, a crash leaves no lock that blocks the next start, a start that
# can take no lock says so, a signal ends the program while a box is open,
# and error keys finished by a menu's focus change never bring it down.
# Under an address-space limit a start shows its window and ends on
# SIGTERM, or exits with a message; a hang-up ignored at start (nohup) stays
# ignored; a picture file that is a pipe does not hold the start; a media
# library of another version is said once on standard error and the keys go
# on without sound.
# Usage: xdotool_instance_e2e.sh path/to/corvane
set -euo pipefail
exe=$1
for tool in Xvfb openbox xdotool; do command -v $tool >/dev/null || { echo "$tool is absent"; exit 77; }; done

work=$(mktemp -d)
cleanup() {
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"  # another user reaches its own folder inside
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
# A copy of the program among its files, with the display frame's picture a
# pipe and a media library of another version (or no library at all) beside it.
bin=$(dirname "$exe")
copy=$work/bin
mkdir "$copy"
for f in "$bin"/*; do ln -s "$f" "$copy/"; done
rm -f "$copy/$(basename "$exe")" "$copy/libcorvane_media.so" "$copy/DspFrm.argb"
cp "$exe" "$copy/"
mkfifo "$copy/DspFrm.argb"
older=$bin/../tests/fake-media/old/libcorvane_media.so
if [ -f "$older" ]; then cp "$older" "$copy/"; else echo "not a library" > "$copy/libcorvane_media.so"; fi
ln -s "$XDG_DATA_HOME" "$work/link"
# Someone other than root, for whom a read-only folder is read-only.
if [ "$(id -u)" = 0 ]; then
    USER_RUN="setpriv --reuid=65534 --regid=65534 --clear-groups"
    $USER_RUN test -x "$exe" || USER_RUN=""
else
    USER_RUN="env"
fi
export USER_RUN E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe COPY=$copy/$(basename "$exe") WORK=$work FOLDER="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane"

# -ac: the other user'"'"'s program reaches the display too.
bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-ac -screen 0 1280x1024x24" bash -euo pipefail ${E2E_TRACE:+-x} -c '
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
fail() { echo "$1"; kill -9 $pid 2>/dev/null || true; exit 1; }
shown_or_dead() { [ "$(windows)" -ge 1 ] || dead "$1"; }
# hand_over WHAT [env ARGS...]: with $first minimized, a start (in the
# environment ARGS give) ends at once and brings $first forward.
hand_over() {
    local what=$1
    shift
    minimize "$first"
    env "$@" "$EXE" & second=$!
    ends "$second" 30 || exit 1
    [ $rc -eq 0 ] || { echo "$what ended with $rc"; exit 1; }
    wait_for 30 forward || true
    [ "$(windows)" = 1 ] || { echo "after $what: $(windows) windows"; exit 1; }
    [ "$(xdotool getactivewindow)" = "$first" ] || { echo "$what did not bring the running window forward"; exit 1; }
}
# window_or_exit PID SECONDS: the window shows (0), or the process ends
# (1, its status in $rc), or neither happens in time (1, $rc empty).
window_or_exit() {
    rc=
    wait_for "$2" shown_or_dead "$1" || return 1
    [ "$(windows)" -ge 1 ] && return 0
    ends "$1" 1
    return 1
}

# A second start on the same data folder brings the first forward and ends;
# the first keeps what was typed in it and saves it.
start
first=$wid
xdotool type --delay 60 "111s5"
hand_over "the second start"
quit
[ "$(value REG-05)" = "111.0" ] || { echo "R5 is $(value REG-05), expected 111.0"; exit 1; }

# However the data folder is reached (a link), a later start finds the
# running one, brings it forward and ends; the first keeps R5 = 222.
start
first=$wid
xdotool type --delay 60 "222s5"
hand_over "the start through a link" XDG_DATA_HOME="$WORK/link"
quit
[ "$(value REG-05)" = "222.0" ] || { echo "R5 is $(value REG-05) after starts through a link, expected 222.0"; exit 1; }

# A stopped calculator: starts fill its queue waiting for it, and every
# start, the ones that find the queue full too, ends within its patience
# saying that it did not answer. Resumed, it runs on as before.
start
stopped=$pid
kill -STOP "$stopped"
: > "$WORK/err"
waiting=()
for i in $(seq 12); do "$EXE" 2>> "$WORK/err" & waiting+=($!); done
for w in "${waiting[@]}"; do
    ends "$w" 30 || { kill -CONT "$stopped"; fail "a start on a stopped calculator did not end"; }
    [ $rc -eq 1 ] || { kill -CONT "$stopped"; fail "a start on a stopped calculator ended with $rc"; }
done
kill -CONT "$stopped"
said=$(grep -c "is already running on .* and did not answer\.$" "$WORK/err" || true)
[ "$said" = 12 ] || { cat "$WORK/err"; fail "$said of 12 starts on a stopped calculator said that it did not answer"; }
pid=$stopped
focus_window "$wid" "$pid"
quit

# A crash leaves its lock behind; the next start takes it over.
start
kill -9 "$pid"; wait "$pid" 2>/dev/null || true
start
[ "$(windows)" = 1 ] || { echo "no window after a crash"; exit 1; }
quit

# A data folder that cannot be written: a second start, also through a
# link, brings the first forward and ends, and so does one made after the
# folder became writable; the first then saves what was typed in it.
if [ -n "$USER_RUN" ]; then
    home=$WORK/user
    ro="$home/data/VantrelSoftware/Vantrel-K7Q Corvane"
    mkdir -p "$ro"
    ln -s "$home/data" "$home/link"
    [ "$(id -u)" != 0 ] || chown -R 65534:65534 "$home"
    chmod 555 "$ro"
    as_user=($USER_RUN env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache")
    "${as_user[@]}" XDG_DATA_HOME="$home/data" "$EXE" & pid=$!
    first=$(find_window "$APP_TITLE")
    [ -n "$first" ] || fail "no window on a read-only folder"
    focus_window "$first"
    xdotool type --delay 60 "333s5"
    hand_over "a second start on a read-only folder" "${as_user[@]}" XDG_DATA_HOME="$home/data"
    hand_over "a start through a link on a read-only folder" "${as_user[@]}" XDG_DATA_HOME="$home/link"
    chmod 755 "$ro"
    hand_over "a start after the folder became writable" "${as_user[@]}" XDG_DATA_HOME="$home/data"
    quit
    [ "$(grep -o "\"REG-05\":[^,}]*" "$ro/Memory.txt" | cut -d: -f2)" = "333.0" ] || fail "the first start did not save what was typed in it"
else
    echo "skipped: no other user can run the program here"
    skipped=1
fi

# A data folder that cannot be made holds no lock: the start says so in
# one line and runs.
: > "$WORK/file"
XDG_DATA_HOME="$WORK/file" "$EXE" 2> "$WORK/err" & pid=$!
said() { grep -qx "No lock on the data folder \"$WORK/file/VantrelSoftware/Vantrel-K7Q Corvane\" could be taken: another calculator may run on it." "$WORK/err"; }
wait_for 30 said || { cat "$WORK/err"; fail "a start with no lock did not say so"; }
window_or_exit $pid 30 || fail "no window with no lock ($rc)"
kill -TERM $pid
ends $pid 30 || exit 1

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
# A pipe in a picture'"'"'s place and a media library of another version.
"$COPY" 2> "$WORK/err" & pid=$!
window_or_exit $pid 30 || { cat "$WORK/err"; fail "no window with a picture file that is a pipe ($rc)"; }
wid=$(find_window "$APP_TITLE")
focus_window "$wid"
xdotool type --delay 80 "12+3"
xdotool key --delay 60 ctrl+e
ends $pid 30 || exit 1
[ $rc -eq 0 ] || { echo "ended with $rc"; cat "$WORK/err"; exit 1; }
said=$(grep -c "^Sounds and speech are off" "$WORK/err" || true)
[ "$said" = 1 ] || { echo "the media library was reported $said times:"; cat "$WORK/err"; exit 1; }

# Started as nohup starts it: a hang-up stays ignored, SIGTERM still quits.
(trap "" HUP; exec "$EXE") & pid=$!
window_or_exit $pid 30 || fail "no window under nohup ($rc)"
kill -HUP $pid
ignores $pid HUP || fail "a hang-up ignored at start is no longer ignored: $seen"
dead $pid && { ends $pid 1; fail "a hang-up ignored at start ended the program ($rc)"; }
kill -TERM $pid
ends $pid 30 || exit 1
[ $rc -eq 0 ] || { echo "SIGTERM under nohup ended with $rc"; exit 1; }

# Under address-space limits: the window, or an exit with a message, and
# SIGTERM ends a program that shows its window. A start that does neither
# in time hangs, and fails.
for limit in 400000 300000 230000 150000 100000; do
    (ulimit -v $limit; exec "$EXE") 2> "$WORK/err" & pid=$!
    if window_or_exit $pid 30; then
        kill -TERM $pid
        ends $pid 30 || { echo "under ulimit -v $limit SIGTERM did not end the program"; exit 1; }
    else
        [ -n "$rc" ] || fail "under ulimit -v $limit the start neither showed its window nor ended in 30 s"
        [ $rc -ne 0 ] && [ -s "$WORK/err" ] || { echo "under ulimit -v $limit it ended ($rc) saying nothing"; exit 1; }
    fi
done
# Every case that could run has passed; one that could not makes it a skip.
[ -z "${skipped:-}" ] || exit 77
echo "one instance (also on a read-only folder), stale locks, a signal with a box open, error keys under a menu, limits, nohup, a picture that is a pipe and another media library work"
'
