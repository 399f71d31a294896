# Sourced by the xdotool end-to-end scripts inside their X server. Every
# wait here polls for what it waits for, up to a generous limit: a loaded
# machine only makes the scripts slower, never wrong. A wait that runs out
# says what it waited for and what it saw last, and a script that fails
# shows the screen as it left it, so that a rare failure names its cause.

APP_TITLE="Vantrel-K7Q Corvane"

# What the last check saw, in a few words; the checks below set it.
seen=""

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds. Once SECONDS
# have passed without, it says on standard error what it waited for, what
# the check saw last and what the screen shows, and fails. A wait that took
# more than half its time says so too.
wait_for() {
    local limit=$1 start=$SECONDS
    shift
    seen=""
    until "$@"; do
        if [ $((SECONDS - start)) -ge "$limit" ]; then
            {
                echo "waited $limit s for: $*"
                echo "  last seen: ${seen:-(the check says nothing)}"
                scene
            } >&2
            return 1
        fi
        sleep 0.05
    done
    local took=$((SECONDS - start))
    [ $((took * 2)) -le "$limit" ] || [ $took -lt 5 ] || echo "slow: $took s of $limit for: $*" >&2
}

# scene: whether the X server answers, the shown windows that have a title
# or a process (id, title, process), the one with the keyboard, and the
# state of the calculator ($pid) when there is one. No locals: it also runs
# in the exit trap, where bash may have lost track of the functions it was in.
scene() {
    echo "  X server $DISPLAY${XVFB_PID:+ (process $XVFB_PID, $(state "$XVFB_PID"))}: $(xprop -root _NET_SUPPORTED >/dev/null 2>&1 && echo answers || echo "does not answer")"
    echo "  shown windows:"
    for scene_w in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
        [[ "$(describe "$scene_w")" == *'"" of process ?' ]] || echo "    $(describe "$scene_w")"
    done
    echo "  keyboard: $(describe "$(xdotool getwindowfocus 2>/dev/null)")"
    [ -z "${pid:-}" ] || echo "  process $pid: $(state "$pid")"
}
# describe WID: the window's id, title and process.
describe() {
    [ -n "$1" ] || { echo "none"; return; }
    echo "$1 \"$(xdotool getwindowname "$1" 2>/dev/null)\" of process $(xdotool getwindowpid "$1" 2>/dev/null || echo "?")"
}
# state PID: running (with its state letters) or ended.
state() { ps -o stat= -p "$1" 2>/dev/null | sed "s/^/running (/; s/\$/)/" | grep . || echo "ended"; }

# On a failure (neither success nor a skip): the command that stopped the
# script, and the screen; the window manager ends with the shell.
wm=""
e2e_exit() {
    exit_status=$? exit_command=$BASH_COMMAND
    if [ "$exit_status" != 0 ] && [ "$exit_status" != 77 ]; then
        {
            echo "failed with status $exit_status at: $exit_command"
            scene
        } >&2
    fi
    # A script that paused either of them lets it go on to its end.
    [ -z "$wm" ] || { kill "$wm"; kill -CONT "$wm"; } 2>/dev/null || true
    [ -z "${pid:-}" ] || kill -CONT "$pid" 2>/dev/null || true
}
trap e2e_exit EXIT

# visible_windows PID: how many windows of that process are shown.
visible_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l; }
# count_windows PID: that number, in $count.
count_windows() {
    count=$(visible_windows "$1")
    seen="$count shown windows of process $1, $(state "$1")"
}
at_least_windows() { count_windows "$1"; [ "$count" -ge "$2" ]; }
at_most_windows() { count_windows "$1"; [ "$count" -le "$2" ]; }
# shown PATTERN [PID]: a window whose title matches (of that process) is
# shown; the first is in $found.
shown() {
    found=$(xdotool search --onlyvisible ${2:+--pid "$2"} --name "$1" 2>/dev/null | tr "\n" " ")
    seen="shown windows titled /$1/${2:+ of process $2}: ${found:-none}"
    found=${found%% *}
    [ -n "$found" ]
}
gone() { ! shown "$1"; }

wm_ready() {
    seen=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>&1)
    [[ "$seen" == *"window id"* ]]
}

# start_wm: openbox, once it manages the screen; it ends with the shell.
start_wm() {
    openbox >/dev/null 2>&1 & wm=$!
    wait_for 30 wm_ready || { echo "the window manager did not start"; exit 1; }
}

# placed WID: the window manager has framed the window, and it has stayed
# where it is over a few looks in a row.
steady=0
settled() {
    local now
    now=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null; xwininfo -id "$1" 2>/dev/null | grep -E "Absolute|Width|Height")
    if [[ "$now" == *=* && "$now" == "$seen" ]]; then steady=$((steady + 1)); else steady=0; fi
    seen=$now
    [ $steady -ge 3 ]
}
placed() {
    steady=0
    wait_for 30 settled "$1" || { echo "window $1 was not framed and placed"; return 1; }
}

# find_window NAME [PID], find_titled PATTERN [PID]: the id of a shown
# window of exactly that title, or whose title matches (of that process),
# once it is there; nothing when none came.
find_titled() {
    wait_for 30 shown "$1" "${2:-}" || return 0
    echo "$found"
}
find_window() { find_titled "^$1\$" "${2:-}"; }

# has_keyboard WID [PID]: the window has the input focus, or with PID, a
# window of that process has.
has_keyboard() {
    local f
    f=$(xdotool getwindowfocus 2>/dev/null || true)
    seen="the keyboard is with window ${f:-none}"
    [ "$f" = "$1" ] || { [ -n "${2:-}" ] && [ -n "$f" ] && [ "$(xdotool getwindowpid "$f" 2>/dev/null)" = "$2" ]; }
}

# focus_window WID [PID]: gives the window the keyboard, through the window
# manager where one runs, and waits until it has it (xdotool's own wait
# gives up silently); the request is made again now and then while it has
# not. With PID, a box of that process that keeps the keyboard will do.
takes_keyboard() {
    has_keyboard "$1" "${2:-}" && return 0
    asked=$((asked + 1))
    [ $((asked % 20)) = 1 ] || return 1
    if [ -n "$wm" ]; then
        xdotool windowactivate "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null || true
    else
        xdotool windowfocus "$1" 2>/dev/null || true
    fi
    return 1
}
focus_window() {
    asked=0
    wait_for 30 takes_keyboard "$1" "${2:-}" || { echo "window $1 did not get the keyboard"; return 1; }
}

# minimize WID: the window is minimized, and no longer shown.
hidden() {
    local ids
    ids=$(xdotool search --onlyvisible --name "" 2>/dev/null)
    seen="window $1 is still shown"
    ! grep -qx "$1" <<<"$ids"
}
minimize() {
    xdotool windowminimize "$1"
    wait_for 30 hidden "$1" || { echo "window $1 was not minimized"; return 1; }
}

# start_app: starts the calculator ($EXE) as $pid and gives its window,
# $wid, the keyboard (or leaves it with a box it opened at start-up).
start_app() {
    "$EXE" & pid=$!
    wid=$(find_window "$APP_TITLE")
    [ -n "$wid" ] || { echo "the calculator's window did not appear"; exit 1; }
    focus_window "$wid" "$pid"
}

dead() {
    seen="process $1: $(state "$1")"
    ! kill -0 "$1" 2>/dev/null
}

# ignores PID SIGNAL: the process ignores that signal.
ignores() {
    local mask
    mask=$(sed -n "s/^SigIgn:[[:space:]]*//p" "/proc/$1/status" 2>/dev/null)
    seen="process $1 ignores the signals of mask ${mask:-(none: it has ended)}"
    [ -n "$mask" ] && (((0x$mask >> ($(kill -l "$2") - 1)) & 1))
}

# ends PID SECONDS: the process ends within the time; its status is in $rc.
ends() {
    wait_for "$2" dead "$1" || { echo "process $1 did not end within $2 s"; kill -9 "$1"; return 1; }
    rc=0; wait "$1" || rc=$?
}

# settle: returns once the calculator has handled the events sent to it
# so far. It handles X events in order, so a menu that opens (and is closed
# again) after them says they are done. For a signal, which comes outside
# that order.
settle() { menu_answers || exit 1; }
menu_answers() {
    xdotool key alt+f
    wait_for 30 at_least_windows "$pid" 2 || { echo "the File menu did not open"; return 1; }
    xdotool key Escape
    wait_for 30 at_most_windows "$pid" 1 || { echo "the File menu did not close"; return 1; }
}

# quit_and_stay: a quit from the window (Ctrl+E) whose saves fail asks once,
# and Escape keeps the calculator ($pid) running; says what went otherwise.
quit_and_stay() {
    xdotool key --delay 60 ctrl+e
    wait_for 30 at_least_windows "$pid" 2 || { echo "no box when the saves failed"; return 1; }
    xdotool key Escape
    wait_for 10 at_most_windows "$pid" 1 || { echo "more than one box for one failed quit"; return 1; }
    # Still running, and handling keys after the Escape.
    { focus_window "$wid" && menu_answers; } || { echo "Escape did not keep the calculator running ($(state "$pid"))"; return 1; }
}

# quit_app [SIGNAL]: quits (Ctrl+E, or the signal given) and waits for the
# end; returns the calculator's exit status, and says when it is not 0.
quit_app() {
    if [ -n "${1:-}" ]; then settle; kill -"$1" "$pid"; else xdotool key --delay 60 ctrl+e; fi
    ends "$pid" 60 || return 1
    [ "$rc" = 0 ] || echo "the calculator ended with status $rc"
    return "$rc"
}

# session STEPS [SIGNAL]: starts the calculator, works it (STEPS, a command
# line), quits (Ctrl+E, or the signal given) and waits for the end.
session() {
    start_app
    eval "$1"
    quit_app "${2:-}"
}
