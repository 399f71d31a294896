#!/usr/bin/env bash
# The settings dialog under a window manager on three screens (1920x1080,
# 1024x600, and 1920x1080 at 200 %): its title is exactly "Calculator
# Settings", its frame lies wholly on the screen, and a click on Close (at
# the foot of the dialog) closes it.  Usage: xdotool_dialog_screens_e2e.sh path/to/corvane
set -euo pipefail
exe=$1
command -v Xvfb >/dev/null || { echo "Xvfb is absent"; exit 77; }
command -v openbox >/dev/null || { echo "openbox is absent"; exit 77; }
command -v xprop >/dev/null && command -v xwininfo >/dev/null || { echo "xprop or xwininfo is absent"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe

for screen in "1920 1080 1" "1024 600 1" "1920 1080 2"; do
    read -r sw sh scale <<<"$screen"
    export XDG_DATA_HOME=$work/data-$sw-$sh-$scale
    bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-screen 0 ${sw}x${sh}x24" env SW="$sw" SH="$sh" QT_SCALE_FACTOR="$scale" \
        bash -euo pipefail -c '
export QT_QPA_PLATFORM=xcb; [ -n "${E2E_TRACE:-}" ] && set -x
source "$E2E_LIB"
start_wm
start_app
xdotool type --delay 100 "gq"   # g ON
dlg=$(find_titled "^Calculator Settings")
[ -n "$dlg" ] || { echo "g ON opened no settings dialog"; exit 1; }
placed "$dlg"
where="${SW}x${SH} at ${QT_SCALE_FACTOR}x"
title=$(xprop -id "$dlg" _NET_WM_NAME | sed "s/^[^=]*= //")
[ "$title" = "\"Calculator Settings\"" ] || { echo "$where: the title is $title"; exit 1; }
read -r fl fr ft fb < <(xprop -id "$dlg" _NET_FRAME_EXTENTS | sed "s/^[^=]*= //; s/,//g")
# xwininfo, not xdotool: under a reparenting window manager it gives the true place.
info=$(xwininfo -id "$dlg")
X=$(sed -n "s/.*Absolute upper-left X: *//p" <<<"$info")
Y=$(sed -n "s/.*Absolute upper-left Y: *//p" <<<"$info")
WIDTH=$(sed -n "s/^ *Width: *//p" <<<"$info")
HEIGHT=$(sed -n "s/^ *Height: *//p" <<<"$info")
if [ "$((X - fl))" -lt 0 ] || [ "$((Y - ft))" -lt 0 ] || [ "$((X + WIDTH + fr))" -gt "$SW" ] || [ "$((Y + HEIGHT + fb))" -gt "$SH" ]; then
    echo "$where: the dialog ($X,$Y ${WIDTH}x$HEIGHT, frame $fl $fr $ft $fb) leaves the screen"; exit 1
fi
# Close: at 509 of 640 across, 31 design pixels above the foot.
xdotool mousemove --window "$dlg" $((WIDTH * 509 / 640)) $((HEIGHT - 31 * QT_SCALE_FACTOR)) click 1
wait_for 30 gone "^Calculator Settings" || { echo "$where: Close did not close the dialog"; exit 1; }
focus_window "$wid"
quit_app
echo "$where: the dialog fits, its title is its own, Close closes it"
'
done
