#!/usr/bin/env bash
# Runs a command under a virtual X server of its own and ends the server
# after; exits as the command did.
#   xvfb_session.sh [-e ERRORS] [-s "SERVER OPTIONS"] COMMAND [ARGS...]
# ERRORS is where the server's own messages go (/dev/null unless given),
# added at its end: /dev/stderr opened anew on a log file would otherwise
# write over the log's start.
# The server picks a free display itself and reports it (-displayfd), so
# scripts run side by side never both take one display. Only a client
# holding the fresh cookie in $XAUTHORITY may connect, unless the options
# include -ac.
set -euo pipefail
errors=/dev/null
options=""
while getopts "e:s:" opt; do
    case $opt in
        e) errors=$OPTARG ;;
        s) options=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || { echo "usage: xvfb_session.sh [-e ERRORS] [-s OPTIONS] COMMAND [ARGS...]" >&2; exit 2; }
for tool in Xvfb xauth; do command -v $tool >/dev/null || { echo "$tool is absent"; exit 77; }; done

dir=$(mktemp -d)
server=
stop() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The server reads every cookie in its file, whatever display it is written
# for; the client's entry names the display once it is known.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d " \n")
export XAUTHORITY=$dir/Xauthority
: >"$dir/server"
: >"$XAUTHORITY"
xauth -q -f "$dir/server" add :0 . "$cookie"
mkfifo "$dir/display"
# The server tries the displays in turn; that others are taken is no error.
# -noreset: a server that resets when its last client leaves may drop a client
# still connecting (a program starting while the previous one ends, or
# while a short-lived xdotool exits).
# shellcheck disable=SC2086  # the options are words for the server
Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$dir/server" $options 3>"$dir/display" </dev/null \
    2> >(grep --line-buffered -v -e "^_XSERVTransSocketUNIXCreateListener: \.\.\.SocketCreateListener() failed\$" \
                                 -e "^_XSERVTransMakeAllCOTSServerListeners: server already running\$" >>"$errors") &
server=$!
display=
read -r -t 60 display <"$dir/display" || true
[ -n "$display" ] || { echo "the X server gave no display within 60 s; $(kill -0 "$server" 2>/dev/null && echo "it still runs" || echo "it has ended")"; exit 1; }
xauth -q add ":$display" . "$cookie"
export DISPLAY=:$display XVFB_PID=$server

status=0
"$@" || status=$?
exit $status
