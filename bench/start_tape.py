#!/usr/bin/env python3
"""Start-up with both panels shown and a 100,000-line tape, against a fresh start.
Usage: start_tape.py PROGRAM XSTART [ROUNDS]
XSTART is the side-by-side harness's timer (exec to first paint, then
smaps_rollup). Prints the median first paint and private dirty memory of
each case; the first round of each is discarded."""
import os, re, shutil, statistics, subprocess, sys, tempfile

from xvfb_display import start_xvfb

LINES = 100_000


def prepare(folder, tape):
    """A data folder as the calculator keeps it: the panels shown, and a long tape."""
    app = os.path.join(folder, "VantrelSoftware", "Vantrel-K7Q Corvane")
    os.makedirs(app)
    if not tape:
        return
    with open(os.path.join(app, "Settings.txt"), "w") as f:
        f.write('{"WTape":true,"WStkFin":true,"TRACE":true}')
    keys = ["", "[ ENTER ]", "[ + ] =", "[ × ] =", "[ STO ] 1", "[ f ] [ NPV ]"]
    with open(os.path.join(app, "PaperData.txt"), "w", newline="") as f:
        for i in range(LINES):
            f.write(f"{keys[i % len(keys)]}\t{i * 1.25:,.2f}\r\n")


def main():
    prog, xstart = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    work = tempfile.mkdtemp()
    xvfb, disp = start_xvfb()
    try:
        for name, tape in (("fresh start", False), ("panels and 100,000-line tape", True)):
            paint, dirty = [], []
            for rnd in range(rounds + 1):
                data = os.path.join(work, "data")
                shutil.rmtree(data, ignore_errors=True)
                prepare(data, tape)
                env = dict(os.environ, DISPLAY=disp, XDG_DATA_HOME=data, QT_QPA_PLATFORM="xcb")
                out = subprocess.run([xstart, "-w", "1500", "--", prog], capture_output=True,
                                     text=True, env=env, timeout=60).stdout
                m = re.search(r"paint_ms=([-\d.]+)", out)
                d = re.search(r"Private_Dirty=(\d+)", out)
                if rnd and m and d:
                    paint.append(float(m.group(1)))
                    dirty.append(int(d.group(1)) / 1024)
            print(f"{name}: first paint {statistics.median(paint):.0f} ms, "
                  f"private dirty {statistics.median(dirty):.1f} MiB")
    finally:
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)


main()
