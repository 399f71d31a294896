"""A virtual X server for the start benchmarks."""
import os, subprocess


def start_xvfb(prefix=()):
    """Starts Xvfb (after `prefix`, say a nice command) on a display it picks
    free itself; returns the server and the display once it is ready."""
    ready, told = os.pipe()
    server = subprocess.Popen([*prefix, "Xvfb", "-displayfd", str(told), "-nolisten", "tcp", "-screen", "0",
                               "1920x1200x24"], pass_fds=(told,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(told)
    with os.fdopen(ready) as f:
        return server, ":" + f.readline().strip()
