#!/usr/bin/python3
"""Side by side: pxrender, Pillow's ImageDraw and ImageMagick's drawing language.

Five workloads are generated from a fixed seed, each as a picture file, as the
same drawing operations for Pillow and as an MVG file for ImageMagick; every
tool writes a 640x480 PNG. hyperfine times the whole processes; the peak
resident size of one more run of each is read from the kernel; the outputs are
decoded to RGB and compared pixel by pixel with pxrender's.

    bench/compare.py PXRENDER [--runs N] [--magick-all] [--only W1,W3]

ImageMagick needs minutes for W2 and W3, so it draws them only with --magick-all.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

WIDTH, HEIGHT = 640, 480
# The 16 colours of mode 12, 6-bit VGA values scaled to 8 bits with rounding.
PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
           (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
           (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]
# Debian's ImageMagick; a stand-in of the same name may come first on PATH.
MAGICK = "/usr/bin/convert"


class Sequence:
    """The small fixed generator of the C++ benchmarks: the same numbers everywhere."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 33) % n


# A workload is a list of operations: ("point", x, y, c), ("line", x1, y1, x2, y2, c),
# ("box", ...), ("filled", ...), ("circle", x, y, r, c), ("fill", x, y, c).
def w0():
    return []


def w1():
    r = Sequence(11)
    return [("point", r.below(WIDTH), r.below(HEIGHT), r.below(16)) for _ in range(1000000)]


def corners(r):
    return r.below(WIDTH), r.below(HEIGHT), r.below(WIDTH), r.below(HEIGHT)


def w2():
    r = Sequence(12)
    ops = []
    for _ in range(100000):
        k = r.below(4)
        kind = "line" if k < 2 else ("box" if k == 2 else "filled")
        ops.append((kind, *corners(r), r.below(16)))
    return ops


def w3():
    r = Sequence(13)
    return [("circle", r.below(WIDTH), r.below(HEIGHT), 1 + r.below(200), r.below(16))
            for _ in range(10000)]


def w4():
    r = Sequence(14)
    ops = []
    for i in range(200):
        colour = 1 + r.below(15)
        if i % 10 == 9:
            # A box with room inside, and a fill started at its middle in its colour.
            w, h = 4 + r.below(200), 4 + r.below(150)
            x, y = r.below(WIDTH - w), r.below(HEIGHT - h)
            ops.append(("box", x, y, x + w, y + h, colour))
            ops.append(("fill", x + w // 2, y + h // 2, colour))
        else:
            ops.append(("line" if r.below(2) == 0 else "box", *corners(r), colour))
    return ops


WORKLOADS = {"W0": ("header only", w0), "W1": ("1,000,000 points", w1),
             "W2": ("100,000 lines and boxes", w2), "W3": ("10,000 circles", w3),
             "W4": ("200 lines and boxes, 20 flood fills", w4)}


def write_picture(path, ops):
    def num(v):
        return (" %d \r\n" % v) if v >= 0 else ("-%d \r\n" % -v)
    out = ["PXM10\r\n", "Pixmora File by Tarnwick\r\n", "BENCH.PXM\r\n", "01-02-2024\r\n",
           "12:00:00\r\n", "Vergleich\r\n", "Erzeugtes Bild\r\n", " 12 \r\n"]
    flags = {"line": "n\r\nn\r\n", "box": "j\r\nn\r\n", "filled": "j\r\nj\r\n"}
    for op in ops:
        kind = op[0]
        if kind == "point":
            out.append("set\r\n" + num(op[1]) + num(op[2]) + num(op[3]))
        elif kind in flags:
            out.append("L\r\n" + "".join(num(v) for v in op[1:6]) + flags[kind])
        elif kind == "circle":
            out.append("E\r\n" + "".join(num(v) for v in op[1:5]))
        elif kind == "fill":
            out.append("P\r\n" + "".join(num(v) for v in op[1:4]))
    with open(path, "w", newline="") as f:
        f.write("".join(out))


def write_pillow_ops(path, ops):
    with open(path, "w") as f:
        for op in ops:
            f.write(" ".join(str(v) for v in op) + "\n")


# Pillow reads the operations and draws them on an RGB image, as a Pillow user
# would, in the palette's colours. bench/batch_compare.py draws with it too.
PILLOW_DRAW = r'''
from PIL import Image, ImageDraw
palette = [tuple(rgb) for rgb in %r]

def draw_picture(ops_path, png_path):
    image = Image.new("RGB", (640, 480), (0, 0, 0))
    draw = ImageDraw.Draw(image)
    point, line, rectangle, ellipse = draw.point, draw.line, draw.rectangle, draw.ellipse
    for text in open(ops_path):
        op = text.split()
        kind, v = op[0], [int(t) for t in op[1:]]
        if kind == "point":
            point((v[0], v[1]), fill=palette[v[2]])
        elif kind == "line":
            line([(v[0], v[1]), (v[2], v[3])], fill=palette[v[4]])
        elif kind in ("box", "filled"):
            box = [min(v[0], v[2]), min(v[1], v[3]), max(v[0], v[2]), max(v[1], v[3])]
            if kind == "box":
                rectangle(box, outline=palette[v[4]])
            else:
                rectangle(box, fill=palette[v[4]], outline=palette[v[4]])
        elif kind == "circle":
            ellipse([v[0] - v[2], v[1] - v[2], v[0] + v[2], v[1] + v[2]], outline=palette[v[3]])
        elif kind == "fill":
            ImageDraw.floodfill(image, (v[0], v[1]), palette[v[2]], border=palette[v[2]])
    image.save(png_path)
''' % (PALETTE,)

PILLOW_PROGRAM = PILLOW_DRAW + r'''
import sys
draw_picture(sys.argv[1], sys.argv[2])
'''


def write_mvg(path, ops):
    def colour(c):
        return "#%02x%02x%02x" % PALETTE[c]
    out = ["viewbox 0 0 %d %d\n" % (WIDTH, HEIGHT), "stroke-antialias 0\n", "stroke-width 1\n",
           "fill black\nrectangle 0,0 %d,%d\n" % (WIDTH - 1, HEIGHT - 1)]
    for op in ops:
        kind = op[0]
        if kind == "point":
            out.append("fill %s point %d,%d\n" % (colour(op[3]), op[1], op[2]))
        elif kind == "line":
            out.append("stroke %s line %d,%d %d,%d\n" % (colour(op[5]), *op[1:5]))
        elif kind == "box":
            out.append("fill none stroke %s rectangle %d,%d %d,%d\n" % (colour(op[5]), *op[1:5]))
        elif kind == "filled":
            out.append("fill %s stroke %s rectangle %d,%d %d,%d\n"
                       % (colour(op[5]), colour(op[5]), *op[1:5]))
        elif kind == "circle":
            out.append("fill none stroke %s circle %d,%d %d,%d\n"
                       % (colour(op[4]), op[1], op[2], op[1] + op[3], op[2]))
        elif kind == "fill":
            c = colour(op[3])
            out.append("fill %s border-color %s color %d,%d filltoborder\n" % (c, c, op[1], op[2]))
    with open(path, "w") as f:
        f.write("".join(out))


def peak_kib(command):
    """Peak resident size of one run, as GNU time reads it from the kernel."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def median_seconds(commands, runs, folder):
    report = os.path.join(folder, "hyperfine.json")
    subprocess.run(["hyperfine", "--shell=none", "--style", "none", "--warmup", "1", "--runs", str(runs),
                    "--export-json", report] + [" ".join(c) for c in commands],
                   check=True, stdout=subprocess.DEVNULL)
    with open(report) as f:
        return [r["median"] for r in json.load(f)["results"]]


def rgb_pixels(path):
    with Image.open(path) as image:
        return image.convert("RGB").tobytes()


def differing_pixels(reference, other):
    if not os.path.exists(other):
        return "no output"
    a, b = rgb_pixels(reference), rgb_pixels(other)
    if len(a) != len(b):
        return "size differs"
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def human_time(seconds):
    if seconds < 0.001:
        return "%.3f ms" % (seconds * 1000)
    return "%.1f ms" % (seconds * 1000) if seconds < 1 else "%.2f s" % seconds


def human_rate(count, seconds):
    if count == 0:
        return "-"
    rate = count / seconds
    if rate >= 1e6:
        return "%.1f M/s" % (rate / 1e6)
    return "%.0f k/s" % (rate / 1e3) if rate >= 1e4 else "%.0f /s" % rate


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pxrender")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--magick-all", action="store_true")
    parser.add_argument("--only", default="W0,W1,W2,W3,W4")
    parser.add_argument("--replay", help="pxrender's in-process W1 replay: the pixmora_bench program")
    args = parser.parse_args()
    pxrender = os.path.abspath(args.pxrender)
    for tool in ("hyperfine", MAGICK, "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit("compare.py: %s is missing (scripts/install-deps.sh --bench installs it)" % tool)

    folder = tempfile.mkdtemp(prefix="pxm-compare-")
    pillow = os.path.join(folder, "pillow_draw.py")
    with open(pillow, "w") as f:
        f.write(PILLOW_PROGRAM)
    rows = []
    try:
        for name in args.only.split(","):
            title, make = WORKLOADS[name]
            ops = make()
            base = os.path.join(folder, name)
            write_picture(base + ".PXM", ops)
            write_pillow_ops(base + ".ops", ops)
            write_mvg(base + ".mvg", ops)
            tools = [("pxrender", [pxrender, base + ".PXM", base + "-px.png"]),
                     ("Pillow", [sys.executable, pillow, base + ".ops", base + "-pil.png"])]
            if args.magick_all or name not in ("W2", "W3"):
                tools.append(("ImageMagick", [MAGICK, "+antialias", "-background", "black",
                                              "mvg:" + base + ".mvg", base + "-im.png"]))
            medians = median_seconds([c for _, c in tools], args.runs, folder)
            for (tool, command), median in zip(tools, medians):
                output = command[-1]
                rows.append((name, title, tool, median, len(ops), peak_kib(command),
                             0 if tool == "pxrender" else differing_pixels(tools[0][1][-1], output)))
            print("%s done" % name, file=sys.stderr)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    print("\nPillow draws on an RGB image; every tool writes a 640x480 PNG. Medians of %d runs." % args.runs)
    print("\n| workload | tool | median | records/s | peak memory | ÷ pxrender | pixels differing |")
    print("|---|---|---|---|---|---|---|")
    reference = {r[0]: r[3] for r in rows if r[2] == "pxrender"}
    for name, title, tool, median, count, kib, diff in rows:
        print("| %s %s | %s | %s | %s | %.1f MiB | %.1f | %s |"
              % (name, title, tool, human_time(median), human_rate(count, median), kib / 1024,
                 median / reference[name], diff))
    if args.replay and "W1" in reference:
        # The same kind of million points replayed in-process, without start-up or PNG.
        replay = benchmark_medians(args.replay, "BM_ReplayW1Points$").get("BM_ReplayW1Points", 0)
        if replay > 0:
            print("\nW1: pxrender as a whole process %s, its in-process replay %s: %.2f times"
                  % (human_time(reference["W1"]), human_time(replay), reference["W1"] / replay))
    if args.replay:
        redraw_table(args.replay)
        first_key_table(args.replay)
        take_back_table(args.replay)
        save_table(args.replay)


def benchmark_medians(program, pattern):
    """Medians of five repetitions of the pixmora_bench figures matching pattern, in seconds, by name
    (without the iterations a figure fixes for itself)."""
    result = subprocess.run([program, "--benchmark_filter=" + pattern, "--benchmark_format=json",
                             "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                            capture_output=True, text=True, check=True)
    units = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return {b["run_name"].split("/iterations:")[0]: b["real_time"] * units[b["time_unit"]]
            for b in json.loads(result.stdout)["benchmarks"] if b.get("aggregate_name") == "median"}


REDRAWS = [("F2", "F2"), ("p", "p (redraw and fill)"), ("F1Return", "F1, a key"), ("F3Esc", "F3, Esc"),
           ("TitleChange", "title change (F3 1 ... Esc)"), ("F2Whole", "F2 replaying the whole file"),
           ("CtrlZ", "Ctrl+Z, one after another"), ("CtrlY", "Ctrl+Y")]
FIRST_KEYS = [("F2", "F2"), ("p", "p (redraw and fill)"), ("F1Return", "F1, a key"), ("F3Esc", "F3, Esc"),
              ("CtrlZ", "Ctrl+Z")]


def key_table(program, prefix, keys, heading):
    """Key-to-frame medians of the figures named prefix/KEY/RECORDS, at 1,000 and 1,000,000 records."""
    medians = benchmark_medians(program, prefix + "/")
    print("\n" + heading)
    print("\n| key | 1,000 records | 1,000,000 records | ratio |")
    print("|---|---|---|---|")
    for key, title in keys:
        small = medians.get("%s/%s/1000" % (prefix, key))
        large = medians.get("%s/%s/1000000" % (prefix, key))
        if small and large:
            print("| %s | %s | %s | %.2f |" % (title, human_time(small), human_time(large), large / small))


def redraw_table(program):
    """The editor's redraws from the key to the frame, on work files of 1,000 and 1,000,000 records."""
    key_table(program, "BM_RedrawKeyToFrame", REDRAWS, "The editor's redraws, key to frame, in process (medians of 5):")


def first_key_table(program):
    """The first key of a new session, key to frame."""
    key_table(program, "BM_FirstKeyOfSession", FIRST_KEYS,
              "The first key of a session, key to frame, in process (medians of 5 new sessions):")


def take_back_table(program):
    """Take-backs in a row from the end of a new session: their time around each depth, and the memory."""
    result = subprocess.run([program, "--benchmark_filter=BM_TakeBacksInARow/", "--benchmark_format=json"],
                            capture_output=True, text=True, check=True)
    print("\nTake-backs in a row, key to frame (median of the nine around each depth):")
    for b in json.loads(result.stdout)["benchmarks"]:
        depths = sorted((int(k[len("ms_at_"):]), v) for k, v in b.items() if k.startswith("ms_at_"))
        print("\n%s: %s; the slowest of all %.2f ms; kept screens %.1f MiB, peak memory %.1f MiB"
              % (b["run_name"].split("/iterations:")[0],
                 ", ".join("the {:,}th {:.2f} ms".format(d, v) for d, v in depths), b["slowest_ms"],
                 b["kept_MiB"], b["peak_RSS_MiB"]))


def save_table(program):
    """F5 and the title change beside a plain copy and sync of the same work file, in the same run."""
    medians = benchmark_medians(program, "BM_(QuickSave|CopyAndSync|RedrawKeyToFrame/TitleChange)/")
    print("\nThe saves against the disk, in process (medians of 5; a plain copy is read, write, fsync, rename):")
    print("\n| records | copy and sync | F5 | F5 / copy | title change | title change / copy |")
    print("|---|---|---|---|---|---|")
    for records in (1000, 1000000):
        copy = medians.get("BM_CopyAndSync/%d" % records)
        save = medians.get("BM_QuickSave/%d" % records)
        title = medians.get("BM_RedrawKeyToFrame/TitleChange/%d" % records)
        if copy and save and title:
            print("| {:,} | {} | {} | {:.2f} | {} | {:.2f} |".format(records, human_time(copy), human_time(save),
                                                                  save / copy, human_time(title), title / copy))


if __name__ == "__main__":
    main()
