#!/usr/bin/env bash
# Quitting on a slow disk, beside a later start, on a folder that cannot be
# written: SIGTERM saves all three files however long each fsync takes, and
# ends normally; a start made while the owner saves waits for it, then starts
# with what it saved; another user who binds the name a `stat` of the lock
# file gives keeps no start from the running one; a quit from the window
# whose saves fail asks, once, and Escape keeps the calculator running.
# Usage: xdotool_quit_e2e.sh path/to/corvane
set -euo pipefail
exe=$1
for tool in Xvfb openbox xdotool; do command -v $tool >/dev/null || { echo "$tool is absent"; exit 77; }; done
cc=$(command -v "${CC:-cc}" || command -v gcc || true)
[ -n "$cc" ] || { echo "no C compiler for the slow disk"; exit 77; }

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"  # another user reaches its own folder inside
"$cc" -shared -fPIC -O2 -o "$work/slow_fsync.so" "$(dirname "$0")/slow_fsync.c" -ldl
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
# Someone other than root, for whom a read-only folder is read-only.
if [ "$(id -u)" = 0 ]; then
    USER_RUN="setpriv --reuid=65534 --regid=65534 --clear-groups"
    $USER_RUN test -x "$exe" || USER_RUN=""
else
    USER_RUN="env"
fi
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe WORK=$work USER_RUN \
    SLOW=$work/slow_fsync.so FOLDER="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane"

# -ac: the other user'"'"'s program reaches the display too.
bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-ac -screen 0 1280x1024x24" bash -euo pipefail ${E2E_TRACE:+-x} -c '
export QT_QPA_PLATFORM=xcb
source "$E2E_LIB"
start_wm
value() { grep -o "\"$1\":[^,}]*" "$2" | cut -d: -f2; }
fail() { echo "$1"; kill -9 $pid ${second:-} 2>/dev/null || true; exit 1; }
# start_with PREFIX...: starts the calculator behind the command given and
# gives its window the keyboard.
start_with() {
    "$@" "$EXE" 2> "$WORK/err" & pid=$!
    own_window || fail "the calculator'"'"'s window did not appear"
}
# own_window: $wid, the window of $pid once shown, gets the keyboard.
own_window() {
    wid=$(find_window "$APP_TITLE" $pid)
    [ -n "$wid" ] && focus_window "$wid"
}
# leaving PID: the owner PID has begun to quit, as its lock file says.
leaving() {
    seen="the lock file holds: $(tr "\n" " " <"$FOLDER/.lock" 2>/dev/null)"
    [ "$(sed -n 2,3p "$FOLDER/.lock" 2>/dev/null | tr "\n" " ")" = "leaving $1 " ]
}
# unseen_while_saving: the later start waits, showing nothing, while the
# owner saves; true once the owner has ended.
unseen_while_saving() {
    local n
    n=$(visible_windows $second)
    dead $first && return 0
    [ "$n" = 0 ] || fail "a start while the owner saves showed a window before the owner ended"
    kill -0 $second 2>/dev/null || { cat "$WORK/err2"; fail "a start while the owner saves ended before the owner did"; }
    return 1
}

# SIGTERM on a disk where each fsync takes 1.5 s: the quit takes longer than
# the signal'"'"'s back-stop, and still writes all three files and ends normally.
mkdir -p "$FOLDER"
echo "{\"TRACE\":true,\"WTape\":true}" > "$FOLDER/Settings.txt"
start_with env LD_PRELOAD="$SLOW"
xdotool type --delay 60 "12.5
3+"
settle
kill -TERM $pid
ends $pid 60 || exit 1
[ $rc = 0 ] || { cat "$WORK/err"; fail "SIGTERM on a slow disk ended with $rc"; }
[ "$(value Stk-X "$FOLDER/Memory.txt")" = "15.5" ] || fail "Memory.txt was not saved: $(cat "$FOLDER/Memory.txt")"
grep -q "\"ALGM\"" "$FOLDER/Settings.txt" || fail "Settings.txt was not saved"
grep -q "ENTER" "$FOLDER/PaperData.txt" || fail "PaperData.txt was not saved"

# A start once the owner, sent SIGTERM, says it is leaving, while it saves:
# it waits, showing nothing, and starts once the owner has ended, with what
# the owner saved.
rm -f "$FOLDER"/*.txt
start_with env LD_PRELOAD="$SLOW"
first=$pid
xdotool type --delay 60 "7
"
settle
kill -TERM $first
wait_for 30 leaving $first || fail "the owner did not begin to quit"
"$EXE" 2> "$WORK/err2" & second=$!
wait_for 60 unseen_while_saving || fail "the owner did not end"
pid=$first
ends $first 1 || exit 1
[ $rc = 0 ] || fail "the owner ended with $rc"
pid=$second
own_window || { cat "$WORK/err2"; fail "the later start showed no window after the owner ended"; }
xdotool type --delay 60 "2*"
quit_app || fail "the later start ended with $?"
[ "$(value Stk-X "$FOLDER/Memory.txt")" = "14.0" ] || fail "the later start did not read what the owner saved: $(value Stk-X "$FOLDER/Memory.txt")"
second=

# Another user binds first the name a `stat` of the lock file shows: a
# later start still brings the running calculator forward.
if [ -n "$USER_RUN" ] && [ "$(id -u)" = 0 ]; then
    touch "$FOLDER/.lock"
    chmod 600 "$FOLDER/.lock"
    guess=$(printf "corvane-%d-%x-%x" "$(id -u)" "$(stat -c %d "$FOLDER/.lock")" "$(stat -c %i "$FOLDER/.lock")")
    $USER_RUN /usr/bin/python3 -c "
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(b\"\\0\" + sys.argv[1].encode())
s.listen(8)
time.sleep(120)" "$guess" & squatter=$!
    bound() { seen="no socket of that name yet"; grep -q " @$guess\$" /proc/net/unix; }
    wait_for 60 bound || fail "the other user did not bind $guess"
    start_with env
    minimize "$wid"
    "$EXE" & second=$!
    ends $second 30 || exit 1
    kill $squatter 2>/dev/null || true
    [ $rc = 0 ] || fail "with another user on a guessable name, a second start ended with $rc"
    wait_for 10 at_least_windows $pid 1 || fail "the running calculator did not come forward"
    second=
    focus_window "$wid"
    quit_app || fail "the calculator ended with $?"
else
    echo "skipped: another user needs root and a program that user can run"
    skipped=1
fi

# A data folder that cannot be written, for a user to whom that holds: Ctrl+E
# asks once which files failed; Escape stays with the value typed; the folder
# made writable, Ctrl+E saves it. A signal then saves what it can and ends.
if [ -n "$USER_RUN" ]; then
    home=$WORK/user
    mkdir -p "$home/data/VantrelSoftware/Vantrel-K7Q Corvane"
    [ "$(id -u)" = 0 ] && chown -R 65534:65534 "$home"
    ro="$home/data/VantrelSoftware/Vantrel-K7Q Corvane"
    chmod 555 "$ro"
    as_user=($USER_RUN env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache")
    start_with "${as_user[@]}"
    xdotool type --delay 60 "42"
    quit_and_stay || fail "on a read-only folder"
    [ "$(visible_windows $pid)" = 1 ] || fail "after Escape: $(visible_windows $pid) windows"
    chmod 755 "$ro"
    focus_window "$wid"
    xdotool key --delay 60 ctrl+e
    ends $pid 30 || exit 1
    [ $rc = 0 ] || fail "the quit after Escape ended with $rc"
    [ "$(value Stk-X "$ro/Memory.txt")" = "42.0" ] || fail "what was typed before Escape was lost"

    chmod 555 "$ro"
    start_with "${as_user[@]}"
    xdotool type --delay 60 "5"
    settle
    kill -TERM $pid
    ends $pid 30 || exit 1
    [ $rc = 0 ] || fail "SIGTERM on a read-only folder ended with $rc"
    [ "$(grep -c "^Error Saving" "$WORK/err")" = 3 ] || { cat "$WORK/err"; fail "the signal did not say which files failed"; }
    chmod 755 "$ro"
else
    echo "skipped: no other user can run the program here"
    skipped=1
fi
# Every case that could run has passed; one that could not makes it a skip.
[ -z "${skipped:-}" ] || exit 77
echo "a slow save, a start during the quit, another user on a guessable name and a read-only folder work"
'
