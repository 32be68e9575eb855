#!/usr/bin/python3
"""Timelapse side by side: pxrender --timelapse against Pillow writing the same frames.

For W1, W2 and W3 of bench/compare.py, hyperfine times the whole pxrender process
(it replays the picture twice and writes and syncs the GIF), once on all cores and
once with -j 1. Pillow gets the very frames of pxrender's GIF, decoded beforehand
into whole screens of the mode's palette, and only its save_all is timed, in its
own process: it crops each frame to what changed, as pxrender does. Both GIFs are
then decoded and compared screen by screen, with how long each is shown.

    bench/timelapse_compare.py PXRENDER [--runs N] [--only W1,W3]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import GifImagePlugin, Image, ImageSequence

from compare import WORKLOADS, median_seconds, write_picture

GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY


def screens(path):
    """Every frame of a GIF as the screen a viewer shows, palette indices."""
    with Image.open(path) as gif:
        return [(frame.copy(), frame.info.get("duration", 0)) for frame in ImageSequence.Iterator(gif)]


def shown(frames):
    """What a viewer shows over time: each screen with how long it stays. Pillow
    merges a frame that changes nothing into the one before, adding its delay, and
    gives frames palettes of their own: the colours are compared."""
    timeline = []
    for image, duration in frames:
        pixels = image.convert("RGB").tobytes()
        if timeline and timeline[-1][0] == pixels:
            timeline[-1][1] += duration
        else:
            timeline.append([pixels, duration])
    return timeline


def pillow_save_seconds(frames, target, runs):
    images = [image for image, _ in frames]
    durations = [duration for _, duration in frames]
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        images[0].save(target, save_all=True, append_images=images[1:], duration=durations, loop=0, disposal=1,
                       optimize=False)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pxrender")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", default="W1,W2,W3")
    args = parser.parse_args()
    pxrender = os.path.abspath(args.pxrender)
    folder = tempfile.mkdtemp(prefix="pxm-timelapse-")
    rows = []
    try:
        for name in args.only.split(","):
            title, make = WORKLOADS[name]
            picture = os.path.join(folder, name + ".PXM")
            write_picture(picture, make())
            ours = os.path.join(folder, name + ".gif")
            medians = median_seconds([[pxrender, picture, ours, "--timelapse"],
                                      [pxrender, picture, ours, "--timelapse", "-j", "1"]], args.runs, folder)
            frames = screens(ours)
            pillow = os.path.join(folder, name + "-pil.gif")
            pil = pillow_save_seconds(frames, pillow, args.runs)
            same = shown(frames) == shown(screens(pillow))
            rows.append((name, title, medians[0], medians[1], pil, len(frames), os.path.getsize(ours),
                         os.path.getsize(pillow), same))
            print("%s done" % name, file=sys.stderr)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print("\nTimelapses of %d cores' machine; medians of %d runs. pxrender: the whole process; "
          "Pillow: save_all alone." % (os.cpu_count(), args.runs))
    print("\n| workload | frames | pxrender, all cores | pxrender -j 1 | Pillow save_all | Pillow ÷ pxrender "
          "| ÷ -j 1 | GIF size pxrender / Pillow | same screens |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name, title, px, px1, pil, count, size, pilsize, same in rows:
        print("| %s %s | %d | %.3f s | %.3f s | %.3f s | %.1f | %.1f | %.1f / %.1f MB | %s |"
              % (name, title, count, px, px1, pil, pil / px, pil / px1, size / 1e6, pilsize / 1e6,
                 "yes" if same else "NO"))


if __name__ == "__main__":
    main()
