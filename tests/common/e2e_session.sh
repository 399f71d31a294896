# Sourced by the xdotool end-to-end scripts inside their X server. Every
# wait here polls for what it waits for, up to a generous limit: a loaded
# machine only makes the scripts slower, never wrong.

APP_TITLE="Vantrel-K7Q Corvane"

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds; fails when
# SECONDS have passed without.
wait_for() {
    local limit=$1 start=$SECONDS
    shift
    until "$@"; do
        [ $((SECONDS - start)) -lt "$limit" ] || return 1
        sleep 0.05
    done
}

# visible_windows PID: how many windows of that process are shown.
visible_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l; }
at_least_windows() { [ "$(visible_windows "$1")" -ge "$2" ]; }
at_most_windows() { [ "$(visible_windows "$1")" -le "$2" ]; }
# shown PATTERN: a window whose title matches is shown.
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
gone() { ! shown "$1"; }

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

# start_wm: openbox, once it manages the screen; it ends with the shell.
start_wm() {
    openbox >/dev/null 2>&1 & wm=$!
    trap "kill $wm 2>/dev/null || true" EXIT
    wait_for 30 wm_ready || { echo "the window manager did not start"; exit 1; }
}

# placed WID: the window manager has framed the window, and it has stayed
# where it is over a few looks in a row.
placed() {
    local last="" now same=0 start=$SECONDS
    while [ $((SECONDS - start)) -lt 30 ]; do
        now=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null; xwininfo -id "$1" 2>/dev/null | grep -E "Absolute|Width|Height")
        if [[ "$now" == *=* && "$now" == "$last" ]]; then
            same=$((same + 1))
            [ $same -lt 3 ] || return 0
        else
            same=0
        fi
        last=$now
        sleep 0.1
    done
    echo "window $1 was not framed and placed"
    return 1
}

# find_window NAME: the id of a shown window of exactly that title, once it is there.
find_window() { timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -1; }

# focus_window WID: gives the window the keyboard, through the window
# manager where one runs.
focus_window() {
    if [ -n "${wm:-}" ]; then
        xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    else
        xdotool windowfocus --sync "$1"
    fi
}

# start_app: starts the calculator ($EXE) as $pid and gives its window,
# $wid, the keyboard.
start_app() {
    "$EXE" & pid=$!
    wid=$(find_window "$APP_TITLE")
    [ -n "$wid" ] || { echo "the calculator's window did not appear"; exit 1; }
    focus_window "$wid"
}

dead() { ! kill -0 "$1" 2>/dev/null; }

# ends PID SECONDS: the process ends within the time; its status is in $rc.
ends() {
    wait_for "$2" dead "$1" || { echo "process $1 did not end"; kill -9 "$1"; return 1; }
    rc=0; wait "$1" || rc=$?
}

# settle: returns once the calculator has handled the events sent to it
# so far. It handles X events in order, so a menu that opens (and is closed
# again) after them says they are done. For a signal, which comes outside
# that order.
settle() {
    xdotool key alt+f
    wait_for 30 at_least_windows "$pid" 2 || { echo "the File menu did not open"; exit 1; }
    xdotool key Escape
    wait_for 30 at_most_windows "$pid" 1 || { echo "the File menu did not close"; exit 1; }
}

# quit_and_stay: a quit from the window (Ctrl+E) whose saves fail asks once,
# and Escape keeps the calculator ($pid) running; says what went otherwise.
quit_and_stay() {
    xdotool key --delay 60 ctrl+e
    wait_for 30 at_least_windows "$pid" 2 || { echo "no box when the saves failed"; return 1; }
    xdotool key Escape
    wait_for 10 at_most_windows "$pid" 1 || { echo "more than one box for one failed quit"; return 1; }
    sleep 1
    kill -0 "$pid" 2>/dev/null || { echo "Escape did not keep the calculator running"; return 1; }
}

# quit_app [SIGNAL]: quits (Ctrl+E, or the signal given) and waits for the end.
quit_app() {
    if [ -n "${1:-}" ]; then settle; kill -"$1" "$pid"; else xdotool key --delay 60 ctrl+e; fi
    timeout 30 tail --pid="$pid" -f /dev/null
    wait "$pid"
}

# session STEPS [SIGNAL]: starts the calculator, works it (STEPS, a command
# line), quits (Ctrl+E, or the signal given) and waits for the end.
session() {
    start_app
    eval "$1"
    quit_app "${2:-}"
}
