#!/usr/bin/env bash
# The settings dialog in the real window: File > Settings..., 4 decimals,
# Return closes it and the display shows them at once; the choice is in
# Settings.txt after the quit. Then a PC key bound in the key editor types
# after a restart.  Usage: xdotool_settings_e2e.sh path/to/corvane
set -euo pipefail
exe=$1
command -v Xvfb >/dev/null || { echo "Xvfb is absent"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is absent"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data FB=$work/fb
mkdir "$work/fb"
folder="$XDG_DATA_HOME/VantrelSoftware/Vantrel-K7Q Corvane"
export E2E_LIB=$(cd "$(dirname "$0")/../common" && pwd)/e2e_session.sh EXE=$exe SETTINGS="$folder/Settings.txt" MEMORY="$folder/Memory.txt"

# The screen is kept in an XWD file, read here to see what the window shows.
# One reader answers every look: a python start can take seconds on a busy
# machine, and the looks are polled.
cat > "$work/pixels.py" <<'PY'
import struct, sys
# pixels.py XWD: answers each line on standard input with a line:
#   grab OUT X Y W H: the screen's pixels in that rectangle, raw, into OUT; "ok".
#   changed A B W PX: the first and last rows of a W pixels wide picture
#   where A and B differ, or "none".
for request in sys.stdin:
    word, *args = request.split()
    if word == "grab":
        out, x, y, w, h = args[0], *map(int, args[1:])
        data = open(sys.argv[1], "rb").read()
        hdr = struct.unpack(">25I", data[:100])
        size, bpp, line, ncolors = hdr[0], hdr[11], hdr[12], hdr[19]
        start = size + 12 * ncolors
        px = bpp // 8
        rows = [data[start + (y + r) * line + x * px: start + (y + r) * line + (x + w) * px] for r in range(h)]
        open(out, "wb").write(b"".join(rows))
        print("ok", flush=True)
    elif word == "changed":
        a, b = open(args[0], "rb").read(), open(args[1], "rb").read()
        line = int(args[2]) * int(args[3])
        rows = [r for r in range(len(a) // line) if a[r * line:(r + 1) * line] != b[r * line:(r + 1) * line]]
        print(f"{rows[0]} {rows[-1]}" if rows else "none", flush=True)
PY

bash "$(dirname "$0")/../common/xvfb_session.sh" -e /dev/stderr -s "-screen 0 1280x1024x24 -fbdir $work/fb" bash -euo pipefail -c '
export QT_QPA_PLATFORM=xcb
work='"$work"'
source "$E2E_LIB"
coproc PIXELS { python3 "$work/pixels.py" "$work/fb/Xvfb_screen0"; }
# pixels REQUEST...: the reader'"'"'s answer, in $reply.
pixels() {
    echo "$*" >&"${PIXELS[1]}"
    read -r -t 120 reply <&"${PIXELS[0]}" || { echo "the pixel reader gave no answer to: $*"; exit 1; }
}
# File > Settings...: the File menu opens on its first item; two steps up
# (round past Exit) is Settings..., whichever items are enabled.
settings() {
    xdotool key --delay 150 alt+f Up Up Return
    dlg=$(find_window "Calculator Settings")
    [ -n "$dlg" ] || { echo "the settings dialog did not open"; exit 1; }
    focus_window "$dlg"
    eval "$(xdotool getwindowgeometry --shell "$dlg" | sed "s/^/D/")"
}
# The dialog has closed and the calculator has the keyboard again.
closed() {
    wait_for 30 gone "^Calculator Settings$" || { echo "the settings dialog did not close"; exit 1; }
    focus_window "$wid"
}
grab() {
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    pixels grab "$1" "$X" "$Y" "$WIDTH" "$HEIGHT"
}
# grab_still FILE: the window as it stays, once two grabs a moment apart agree.
still() {
    grab "$1.next"
    if cmp -s "$1" "$1.next"; then return 0; fi
    seen="the window changed between two grabs"
    mv "$1.next" "$1"
    return 1
}
grab_still() {
    grab "$1"
    wait_for 30 still "$1" || { echo "the window did not stop changing"; exit 1; }
}
# grab_changed BEFORE AFTER: the window, once it stays other than before.
differs() { grab_still "$2"; seen="the window is as it was before"; ! cmp -s "$1" "$2"; }
grab_changed() {
    wait_for 30 differs "$1" "$2" || true
}

# 1. Four decimals, chosen with the keyboard alone.
start_app
xdotool type --delay 60 "12.5
"
grab_still "$work/before"
settings
xdotool key --delay 100 Tab Down Down Return
closed
grab_changed "$work/before" "$work/after"
pixels changed "$work/before" "$work/after" "$WIDTH" 4
read -r first last <<<"${reply/none/-1 -1}"
[ "$first" -ge 0 ] || { echo "the display did not change after choosing 4 decimals"; exit 1; }
# Only the display changed: the rows above the keyboard.
[ "$last" -lt $((HEIGHT * 440 / 1400 + 40)) ] || { echo "rows $first to $last changed, below the display"; exit 1; }
quit_app
grep -q "\"DECS\":4[,}]" "$SETTINGS" || { echo "Settings.txt has no \"DECS\":4"; cat "$SETTINGS"; exit 1; }

# 2. k bound to the 7 key in the editor (its field, then the PC key), Close clicked.
start_app
settings
at() { echo $(($1 * DWIDTH / 640)); }
# Field of key index 7: editor at (20, 340), field at (365, 37), 46 x 20.
xdotool mousemove --window "$dlg" "$(at 408)" "$(at 387)" click 1
xdotool key --delay 100 k
xdotool mousemove --window "$dlg" "$(at 510)" "$(at 660)" click 1
closed
quit_app
grep -q "107" "$SETTINGS" || { echo "Settings.txt does not bind k"; cat "$SETTINGS"; exit 1; }

# 3. After a restart k types 7, and the 7 key itself is free.
start_app
xdotool type --delay 60 "k
k7+"
quit_app
x=$(grep -o "\"Stk-X\":[^,}]*" "$MEMORY" | cut -d: -f2)
[ "$x" = "14.0" ] || { echo "k ENTER k 7 +: X is $x, expected 14.0"; exit 1; }
echo "settings dialog, decimals, saving and a bound key work"
'
