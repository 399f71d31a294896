#!/usr/bin/env bash
# Root starts the calculator with Memory.txt a link to another user's file in
# that user's private folder: the start-up report keeps a copy no more
# readable than that file; a quit from the window asks to stay, naming the
# file; a signal quit saves the rest and says why Memory.txt was not saved;
# the other user's file keeps its text, owner and mode throughout.
# Usage: xdotool_owner_e2e.sh path/to/corvane
set -euo pipefail
exe=$1
for tool in Xvfb openbox xdotool; do command -v $tool >/dev/null || { echo "$tool is absent"; exit 77; }; done
[ "$(id -u)" = 0 ] || { echo "only root can give a file to another user"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
folder="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane"
mkdir -p "$folder" "$work/other"
printf 'their own notes\n' > "$work/other/notes.txt"
chmod 600 "$work/other/notes.txt"
chmod 700 "$work/other"
chown -R 65534:65534 "$work/other"
ln -s "$work/other/notes.txt" "$folder/Memory.txt"
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe WORK=$work FOLDER=$folder

bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-screen 0 1280x1024x24" bash -euo pipefail ${E2E_TRACE:+-x} -c '
export QT_QPA_PLATFORM=xcb
source "$E2E_LIB"
start_wm
theirs=$WORK/other/notes.txt
fail() { echo "$1"; kill -9 $pid 2>/dev/null || true; exit 1; }
untouched() {
    [ "$(cat "$theirs")" = "their own notes" ] || fail "$1: their file now holds $(head -c 200 "$theirs")"
    [ "$(stat -c %u:%a "$theirs")" = "65534:600" ] || fail "$1: their file is now $(stat -c %U:%a "$theirs")"
    [ -L "$FOLDER/Memory.txt" ] || fail "$1: Memory.txt is no longer the link"
}

"$EXE" 2> "$WORK/err" & pid=$!
wid=$(find_window "$APP_TITLE" $pid)
[ -n "$wid" ] || fail "the calculator'"'"'s window did not appear"
# The start-up report: their text was kept aside, for root alone.
wait_for 30 at_least_windows $pid 2 || fail "no start-up report of Memory.txt"
xdotool key --delay 60 Return
wait_for 10 at_most_windows $pid 1 || fail "the start-up report did not close"
[ "$(cat "$FOLDER/Memory.txt.bad")" = "their own notes" ] || fail "no copy kept aside"
[ "$(stat -c %u:%a "$FOLDER/Memory.txt.bad")" = "0:600" ] || fail "the copy is $(stat -c %U:%a "$FOLDER/Memory.txt.bad")"
untouched "at start-up"

# Ctrl+E: the save of Memory.txt fails, and Escape stays.
focus_window "$wid"
xdotool type --delay 60 "42"
quit_and_stay || fail "with Memory.txt another user'"'"'s"
untouched "after the quit that stayed"

# A signal saves what it can and says why Memory.txt was not saved.
kill -TERM $pid
ends $pid 30 || exit 1
[ $rc = 0 ] || fail "SIGTERM ended with $rc"
grep -qF "\"$theirs\" belongs to user" "$WORK/err" || { cat "$WORK/err"; fail "the reason does not name their file"; }
[ "$(grep -c "^Error Saving" "$WORK/err")" = 1 ] || { cat "$WORK/err"; fail "more than Memory.txt failed"; }
grep -q "\"ALGM\"" "$FOLDER/Settings.txt" || fail "Settings.txt was not saved"
untouched "after the signal quit"
echo "another user'"'"'s file was kept aside privately and never written over"
'
