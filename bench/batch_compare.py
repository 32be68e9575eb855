#!/usr/bin/python3
"""Batch export side by side: 1,000 small pictures to PNG files with pxrender --outdir
(on all cores and on one), Pillow in one process and Pillow in a pool of as many
processes as cores.

Each picture holds 50 to 500 records of mixed kinds (points, lines, outlined and
filled boxes, circles, and boxes with a fill inside), made from a fixed seed;
Pillow draws the same operations as bench/compare.py does. hyperfine times the
whole processes.

    bench/batch_compare.py PXRENDER [--runs N] [--count N]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from compare import HEIGHT, PILLOW_DRAW, WIDTH, Sequence, median_seconds, write_picture, write_pillow_ops


def small_picture(seed):
    """50 to 500 records: lines, points, circles, outlined and filled boxes, and a
    small box with a fill inside now and then."""
    r = Sequence(seed)
    ops = []
    for _ in range(50 + r.below(451)):
        k = r.below(100)
        colour = r.below(16)
        if k < 30:
            ops.append(("line", r.below(WIDTH), r.below(HEIGHT), r.below(WIDTH), r.below(HEIGHT), colour))
        elif k < 55:
            ops.append(("point", r.below(WIDTH), r.below(HEIGHT), colour))
        elif k < 75:
            ops.append(("circle", r.below(WIDTH), r.below(HEIGHT), 1 + r.below(100), colour))
        elif k < 90:
            ops.append(("box", r.below(WIDTH), r.below(HEIGHT), r.below(WIDTH), r.below(HEIGHT), colour))
        elif k < 99:
            # Filled boxes of up to a quarter of the screen.
            x, y = r.below(WIDTH), r.below(HEIGHT)
            ops.append(("filled", x, y, min(WIDTH - 1, x + r.below(320)), min(HEIGHT - 1, y + r.below(240)), colour))
        else:
            # A small box and a fill at its middle in its colour.
            w, h = 4 + r.below(40), 4 + r.below(30)
            x, y = r.below(WIDTH - w), r.below(HEIGHT - h)
            colour = 1 + r.below(15)
            ops.append(("box", x, y, x + w, y + h, colour))
            ops.append(("fill", x + w // 2, y + h // 2, colour))
    return ops


# The drawing of bench/compare.py, run over every picture in one process or in a
# pool.
PILLOW_BATCH = PILLOW_DRAW + r'''
import multiprocessing, os, sys

def draw(job):
    draw_picture(*job)

if __name__ == "__main__":
    folder, out, processes = sys.argv[1], sys.argv[2], int(sys.argv[3])
    jobs = [(os.path.join(folder, name), os.path.join(out, name[:-4] + ".png"))
            for name in sorted(os.listdir(folder)) if name.endswith(".ops")]
    if processes == 1:
        for job in jobs:
            draw(job)
    else:
        with multiprocessing.Pool(processes) as pool:
            pool.map(draw, jobs, chunksize=4)
'''


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pxrender")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--count", type=int, default=1000)
    args = parser.parse_args()
    pxrender = os.path.abspath(args.pxrender)
    cores = os.cpu_count()
    folder = tempfile.mkdtemp(prefix="pxm-batch-")
    try:
        pictures = os.path.join(folder, "pictures")
        ops = os.path.join(folder, "ops")
        outputs = {name: os.path.join(folder, name) for name in ("px", "px1", "pil", "pool")}
        for path in [pictures, ops] + list(outputs.values()):
            os.mkdir(path)
        records = 0
        names = []
        for i in range(args.count):
            workload = small_picture(1000 + i)
            records += len(workload)
            name = "B%04d" % i
            write_picture(os.path.join(pictures, name + ".PXM"), workload)
            write_pillow_ops(os.path.join(ops, name + ".ops"), workload)
            names.append(os.path.join(pictures, name + ".PXM"))
        # hyperfine runs commands without a shell: the picture list goes in a
        # response of xargs, which calls pxrender once for all of them.
        listing = os.path.join(folder, "pictures.txt")
        with open(listing, "w") as f:
            f.write("\n".join(names) + "\n")
        program = os.path.join(folder, "pillow_batch.py")
        with open(program, "w") as f:
            f.write(PILLOW_BATCH)
        commands = [
            ("pxrender --outdir, %d cores" % cores,
             ["xargs", "-a", listing, "-n", str(args.count), pxrender, "--outdir", outputs["px"]]),
            ("pxrender --outdir -j 1",
             ["xargs", "-a", listing, "-n", str(args.count), pxrender, "-j", "1", "--outdir", outputs["px1"]]),
            ("Pillow, pool of %d processes" % cores, [sys.executable, program, ops, outputs["pool"], str(cores)]),
            ("Pillow, one process", [sys.executable, program, ops, outputs["pil"], "1"]),
        ]
        medians = median_seconds([c for _, c in commands], args.runs, folder)
        # Each batch PNG is the PNG of a single run of the same picture.
        checked = names[:: max(1, len(names) // 20)]
        for picture in checked:
            single = os.path.join(folder, "single.png")
            subprocess.run([pxrender, picture, single], check=True)
            base = os.path.basename(picture)[:-4] + ".png"
            with open(single, "rb") as a, open(os.path.join(outputs["px"], base), "rb") as b:
                if a.read() != b.read():
                    sys.exit("batch_compare.py: %s differs from a single run's PNG" % base)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print("\n%d pictures of 50 to 500 records (%d in all), each to a 640x480 PNG; medians of %d runs."
          % (args.count, records, args.runs))
    print("\n| batch | median | pictures/s | ÷ pxrender --outdir |")
    print("|---|---|---|---|")
    for (title, _), median in zip(commands, medians):
        print("| %s | %.3f s | %.0f | %.1f |" % (title, median, args.count / median, median / medians[0]))


if __name__ == "__main__":
    main()
