#!/usr/bin/python3
"""CPU a program costs in the real window while it waits for a key.

Each program runs in its SDL window on a virtual X server (Xvfb), is brought to
a waiting point with xdotool, and then left alone: the processor time it takes
over the next seconds (user and system, from /proc) is its idle cost, as a share
of one core, together with how often it woke up (voluntary context switches).

    bench/idle_cpu.py BUILD_FOLDER [--seconds N]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def wakeups(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            sys.exit("idle_cpu.py: %s is missing" % tool)
    build = os.path.abspath(args.build)
    samples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")
    folder = tempfile.mkdtemp(prefix="pxm-idle-")
    for name in os.listdir(samples):
        shutil.copy(os.path.join(samples, name), folder)

    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    display = ":" + os.read(read, 32).decode().strip()
    os.close(read)
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    env.pop("PXM_DISPLAY", None)

    def xdotool(*words):
        subprocess.run(["xdotool"] + list(words), env=env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    # (what waits, program, keys typed before the wait, xdotool key or type)
    cases = [
        ("pxedit, banner (a polling wait for a key)", "editor/pxedit", []),
        ("pxedit, name prompt (typed input, blinking cursor)", "editor/pxedit", [("key", "space")]),
        ("pxedit, drawing: the key loop polling", "editor/pxedit",
         [("key", "space"), ("type", "haus"), ("key", "Return"), ("key", "space"), ("key", "space"),
          ("key", "space")]),
        ("pxnew, name prompt (typed input, blinking cursor)", "creator/pxnew", [("key", "space")]),
        ("pxnew, title prompt (typed input, blinking cursor)", "creator/pxnew",
         [("key", "space"), ("type", "neu"), ("key", "Return")]),
    ]
    print("| waiting point | CPU of one core | wake-ups per second |")
    print("|---|---|---|")
    try:
        for label, program, keys in cases:
            child = subprocess.Popen([os.path.join(build, program)], cwd=folder, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            time.sleep(1.5)
            window = subprocess.run(["xdotool", "search", "--sync", "--class", os.path.basename(program)],
                                    env=env, capture_output=True, text=True).stdout.split()
            if window:
                xdotool("windowfocus", window[0])
            for kind, what in keys:
                xdotool(kind, "--delay", "20", what)
                time.sleep(0.3)
            time.sleep(1.0)
            start_cpu, start_wake, start = cpu_seconds(child.pid), wakeups(child.pid), time.monotonic()
            time.sleep(args.seconds)
            cpu, wake = cpu_seconds(child.pid) - start_cpu, wakeups(child.pid) - start_wake
            elapsed = time.monotonic() - start
            print("| %s | %.2f %% | %.1f |" % (label, 100 * cpu / elapsed, wake / elapsed))
            child.kill()
            child.wait()
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
