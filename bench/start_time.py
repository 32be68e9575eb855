#!/usr/bin/python3
"""How long `pxedit HAUS.PXM` takes to start and end by Esc on the headless display.

The whole process is timed, from its start to its end, many times over; the
median is the figure. A headless run loads no window library: the window lives
in a module of its own (pixmora-window.so), loaded only to open a window. The
second row preloads that module, and with it SDL, X and the sound libraries, as
a program linked against them would load them, so the two rows side by side
show what the window's libraries would cost a headless run.

    bench/start_time.py BUILD_FOLDER [--runs N]
"""

import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def median_ms(command, env, folder, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, input=b"{Esc}x", env=env, cwd=folder, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=200)
    args = parser.parse_args()
    pxedit = os.path.abspath(os.path.join(args.build, "editor", "pxedit"))
    modules = glob.glob(os.path.join(args.build, "lib*", "**", "pixmora-window.so"), recursive=True)
    if not os.path.exists(pxedit) or not modules:
        print("start_time: %s has no pxedit or no window module" % args.build, file=sys.stderr)
        return 1
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "HAUS.PXM")
    with tempfile.TemporaryDirectory(prefix="pixmora-start-") as folder:
        shutil.copy(source, folder)
        env = dict(os.environ, PXM_DISPLAY="headless")
        env.pop("PXM_SNAPSHOT", None)
        headless = median_ms([pxedit, "HAUS.PXM"], env, folder, args.runs)
        loaded = median_ms([pxedit, "HAUS.PXM"], dict(env, LD_PRELOAD=os.path.abspath(modules[0])), folder,
                           args.runs)
    print("pxedit HAUS.PXM, start and Esc on the headless display (median of %d runs)" % args.runs)
    print("  %-48s %6.2f ms" % ("as built (no window library loaded)", headless))
    print("  %-48s %6.2f ms" % ("with SDL, X and sound loaded", loaded))
    return 0


if __name__ == "__main__":
    sys.exit(main())
