#!/usr/bin/env python3
"""QVBatchX64 beside ImageMagick's convert and vips, one process per picture
as the browser runs it. Prints the wall time and peak memory of each run
(the median of --repeat runs) and the ratios to QVBatchX64.

  bench/batch_bench.py [--bin build/bin] [--repeat 3] [--work /tmp/qvbench]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time


def run(cmd):
    """Wall seconds and peak resident kilobytes of one process."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("failed: " + " ".join(cmd))
    return wall, usage.ru_maxrss


def measure(cmds, repeat):
    """cmds: list of command lines run in sequence as one measurement."""
    walls, peaks = [], []
    for _ in range(repeat):
        total, peak = 0.0, 0
        for c in cmds:
            w, m = run(c)
            total += w
            peak = max(peak, m)
        walls.append(total)
        peaks.append(peak)
    return statistics.median(walls), max(peaks)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin"))
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--work", default="/tmp/qvbench")
    ap.add_argument("--files", type=int, default=100)
    a = ap.parse_args()
    qv = os.path.abspath(os.path.join(a.bin, "QVBatchX64"))
    if not os.access(qv, os.X_OK):
        sys.exit("QVBatchX64 not found in " + a.bin)
    vips = shutil.which("vips")
    os.makedirs(a.work, exist_ok=True)
    w = lambda name: os.path.join(a.work, name)

    big = w("big.jpg")
    if not os.path.exists(big):
        # A 24-megapixel photo-like picture: plasma, enlarged.
        subprocess.check_call(["convert", "-size", "1500x1000", "-seed", "7", "plasma:fractal",
                               "-resize", "6000x4000!", "-quality", "90", big])
    small = []
    for i in range(a.files):
        p = w("s%03d.jpg" % i)
        small.append(p)
        if not os.path.exists(p):
            if i == 0:
                subprocess.check_call(["convert", "-size", "800x600", "-seed", "3", "plasma:fractal",
                                       "-resize", "1600x1200!", "-quality", "90", p])
            else:
                shutil.copyfile(small[0], p)

    out = w("out.jpg")
    q = "-quality", "90"
    vq = out + "[Q=90]"
    cases = [
        ("Resize 24 MP to 1920x1280",
         [[qv, "Resize", big, out, "1920", "1280"]],
         [["convert", big, "-resize", "1920x1280!", *q, out]],
         [[vips, "resize", big, vq, "0.32"]] if vips else None),
        ("GrayScale", [[qv, "GrayScale", big, out]],
         [["convert", big, "-colorspace", "Gray", *q, out]],
         [[vips, "colourspace", big, vq, "b-w"]] if vips else None),
        ("AutoLevel", [[qv, "AutoLevel", big, out]],
         [["convert", big, "-auto-level", *q, out]], None),
        ("Flip", [[qv, "Flip", big, out]],
         [["convert", big, "-flip", *q, out]],
         [[vips, "flip", big, vq, "vertical"]] if vips else None),
        ("Mirror", [[qv, "Mirror", big, out]],
         [["convert", big, "-flop", *q, out]],
         [[vips, "flip", big, vq, "horizontal"]] if vips else None),
        ("RotaryZoom 30 degrees", [[qv, "RotaryZoom", big, out, "30", "1", "1"]],
         [["convert", big, "-rotate", "30", *q, out]],
         [[vips, "rotate", big, vq, "30"]] if vips else None),
        ("%d files GrayScale in sequence" % a.files,
         [[qv, "GrayScale", p, out] for p in small],
         [["convert", p, "-colorspace", "Gray", *q, out] for p in small],
         [[vips, "colourspace", p, vq, "b-w"] for p in small] if vips else None),
    ]

    print("%-32s %10s %9s %10s %9s %7s %10s %9s %7s" %
          ("command", "QV s", "QV MB", "convert s", "MB", "ratio", "vips s", "MB", "ratio"))
    for name, qvc, imc, vpc in cases:
        qt, qm = measure(qvc, a.repeat)
        it, im = measure(imc, a.repeat)
        line = "%-32s %10.3f %9.1f %10.3f %9.1f %6.2fx" % (name, qt, qm / 1024, it, im / 1024, it / qt)
        if vpc:
            vt, vm = measure(vpc, a.repeat)
            line += " %10.3f %9.1f %6.2fx" % (vt, vm / 1024, vt / qt)
        else:
            line += " %10s %9s %7s" % ("-", "-", "-")
        print(line, flush=True)
    print("ratio: the other program's time divided by QVBatchX64's (above 1: QVBatchX64 is faster)")


if __name__ == "__main__":
    main()
