# Sourced by the xdotool end-to-end scripts inside their X server.
# session STEPS [SIGNAL]: starts the calculator ($EXE), waits for its window
# (its id stays in $wid), works it (STEPS, a command line), quits (Ctrl+E, or
# the signal given) and waits for the end.
session() {
    "$EXE" & pid=$!
    wid=$(timeout 10 xdotool search --sync --onlyvisible --name "^Vantrel-K7Q Corvane$" | head -1)
    xdotool windowfocus --sync "$wid"
    sleep 0.3
    eval "$1"
    sleep 0.3
    if [ -n "${2:-}" ]; then kill -"$2" "$pid"; else xdotool key --delay 60 ctrl+e; fi
    timeout 10 tail --pid="$pid" -f /dev/null
    wait "$pid"
}
