#!/usr/bin/env python3
"""First paint of several builds side by side, in interleaved rounds.
Usage: start_compare.py XSTART ROUNDS NAME=PROGRAM [NAME=PROGRAM ...]
XSTART is the side-by-side harness's timer (exec to first paint, then
smaps_rollup). Each round starts every program once, in a shuffled order,
each with a fresh data folder; one round more is run first and discarded.
Prints, for each program, the median first paint with its range, the
median processor time, thread count and private dirty memory after the
start, and the median of
its ratio to the first program's paint in the same round (the rounds share
the machine's load of the moment). With NICE set (say -10) the display
server and the starts run at that niceness, above a busy machine's builds."""
import os, random, re, shutil, statistics, subprocess, sys, tempfile

from xvfb_display import start_xvfb


def main():
    xstart, rounds = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    progs = dict(arg.split("=", 1) for arg in sys.argv[3:])
    work = tempfile.mkdtemp()
    nice = ["nice", "-n", os.environ["NICE"]] if os.environ.get("NICE") else []
    xvfb, disp = start_xvfb(nice)
    res = {name: {"paint": [], "cpu": [], "threads": [], "dirty": [], "ratio": []} for name in progs}
    first = next(iter(progs))
    try:
        for rnd in range(rounds + 1):
            order = list(progs)
            random.shuffle(order)
            paint = {}
            for name in order:
                data = tempfile.mkdtemp(dir=work)
                env = dict(os.environ, DISPLAY=disp, XDG_DATA_HOME=data, QT_QPA_PLATFORM="xcb")
                out = subprocess.run(nice + [xstart, "-w", "1000", "--", progs[name]], capture_output=True,
                                     text=True, env=env, timeout=60).stdout
                shutil.rmtree(data, ignore_errors=True)
                m = re.search(r"paint_ms=([-\d.]+)", out)
                if rnd == 0 or not m or float(m.group(1)) < 0:
                    continue
                res[name]["paint"].append(float(m.group(1)))
                paint[name] = float(m.group(1))
                for key, field in (("cpu", "cpu_ms"), ("threads", "Threads"), ("dirty", "Private_Dirty")):
                    v = re.search(field + r"=(\d+)", out)
                    if v:
                        res[name][key].append(int(v.group(1)))
            if first in paint:
                for name, ms in paint.items():
                    res[name]["ratio"].append(ms / paint[first])
    finally:
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)
    for name, r in res.items():
        p = r["paint"]
        if not p:
            print(f"{name}: no paint seen")
            continue
        med = lambda xs: statistics.median(xs) if xs else float("nan")
        print(f"{name}: first paint {med(p):.0f} ms (range {min(p):.0f}-{max(p):.0f}, {len(p)} starts), "
              f"cpu {med(r['cpu']):.0f} ms, threads {med(r['threads']):.0f}, "
              f"private dirty {med(r['dirty']) / 1024:.1f} MiB, "
              f"to {first} in its round {med(r['ratio']):.3f}")


main()
