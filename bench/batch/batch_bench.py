#!/usr/bin/env python3
"""QVBatchX64 beside vips and ImageMagick's convert: whole processes on both
sides, JPEG in and JPEG out (quality 90), one process per picture as the
browser runs it.

Every command runs on all the processors this process may use and again
pinned to processors 0 and 1 (taskset -c 0,1, with VIPS_CONCURRENCY and
MAGICK_THREAD_LIMIT set to 2; QVBatchX64's row pool follows the affinity by
itself). Ours and the peer run in turns (ABAB...), and each line gives the
median wall time of --repeat runs, the ratio peer / ours (above 1:
QVBatchX64 is faster), our peak memory against the input and output
pictures, the PSNR between our result and the peer's, so that the peer
operation is seen to make the nearest picture, and the load average when
the line was done. Solarize and Posterize go to vips as the same tables
through vips maplut; Threshold, HueSaturation and AutoLevel have no single
vips operation and are set beside convert only. Resize also prints how far
each result is from ImageMagick's -resize.

  bench/batch/batch_bench.py [--bin build/bin] [--repeat 3] [--work /tmp/qvbench] [--files 100]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

PIN = ["taskset", "-c", "0,1"]


def run(cmd, env, outs=()):
    """Wall seconds and peak resident kilobytes of one process. The files it
    writes are removed first: a program that writes a new file and renames
    it over the old one would otherwise pay for fresh pages while one that
    truncates in place reuses the old file's."""
    for o in outs:
        if os.path.exists(o):
            os.unlink(o)
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("failed: " + " ".join(cmd))
    return wall, usage.ru_maxrss


def measure(cmds, repeat, pinned):
    """cmds: command lines run in sequence as one measurement; each is the
    argument list, or (argument list, files it writes)."""
    env = dict(os.environ)
    for k in ("VIPS_CONCURRENCY", "MAGICK_THREAD_LIMIT", "OMP_NUM_THREADS"):
        if pinned:
            env[k] = "2"
        else:
            env.pop(k, None)
    walls, peaks = [], []
    for _ in range(repeat):
        total, peak = 0.0, 0
        for c in cmds:
            c, outs = c if isinstance(c, tuple) else (c, ())
            w, m = run((PIN if pinned else []) + c, env, outs)
            total += w
            peak = max(peak, m)
        walls.append(total)
        peaks.append(peak)
    return statistics.median(walls), max(peaks)


def measure_pair(ours, peer, repeat, pinned):
    """Ours and the peer in turns (ABAB...), so that a change of load reaches
    both: their medians and our peak memory."""
    t, p, peaks = [], [], []
    for _ in range(repeat):
        w, m = measure(ours, 1, pinned)
        t.append(w)
        peaks.append(m)
        p.append(measure(peer, 1, pinned)[0])
    return statistics.median(t), statistics.median(p), max(peaks)


def psnr(a, b, compare):
    """PSNR in dB between two pictures of the same size, or None."""
    if not compare or not (os.path.exists(a) and os.path.exists(b)):
        return None
    p = subprocess.run([compare, "-metric", "PSNR", a, b, "null:"], capture_output=True, text=True)
    m = re.match(r"\s*([0-9.]+|inf)", p.stderr)
    if not m:
        return None
    return float("inf") if m.group(1) == "inf" else float(m.group(1))


def lut_file(path, fn):
    """A 256 x 1 grey picture of fn(0..255), a table for vips maplut."""
    if not os.path.exists(path):
        with open(path, "wb") as f:
            f.write(b"P5\n256 1\n255\n" + bytes(fn(i) for i in range(256)))
    return path


def picture_mb(path):
    """Decoded size of a picture in MB (width x height x channels)."""
    p = subprocess.run(["identify", "-format", "%w %h %[channels]", path], capture_output=True, text=True)
    try:
        w, h, ch = p.stdout.split()[:3]
        n = 1 if ch.startswith("gray") else 4 if ch.endswith("a") else 3
        return int(w) * int(h) * n / 1e6
    except ValueError:
        return 0.0


def load_text():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def load_now():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin"))
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--work", default="/tmp/qvbench")
    ap.add_argument("--files", type=int, default=100)
    ap.add_argument("--only", default="", help="run only the commands whose name contains this text")
    a = ap.parse_args()
    qv = os.path.abspath(os.path.join(a.bin, "QVBatchX64"))
    if not os.access(qv, os.X_OK):
        sys.exit("QVBatchX64 not found in " + a.bin)
    vips = shutil.which("vips")
    convert = shutil.which("convert-im6.q16") or shutil.which("convert")
    compare = shutil.which("compare-im6.q16") or shutil.which("compare")
    os.makedirs(a.work, exist_ok=True)
    w = lambda name: os.path.join(a.work, name)

    big = w("photo.jpg")
    if not os.path.exists(big):
        # A 24-megapixel photo-like picture: plasma enlarged, with the grain and
        # edges of a photograph (a smooth picture flatters every codec).
        subprocess.check_call([convert, "-size", "1500x1000", "-seed", "7", "plasma:fractal",
                               "-resize", "6000x4000!", "-seed", "7", "-attenuate", "0.6", "+noise", "Gaussian",
                               "-quality", "90", big])
    ppm = w("photo.ppm")
    if not os.path.exists(ppm):
        subprocess.check_call([convert, big, ppm])
    tool = os.path.abspath(os.path.join(a.bin, "..", "bench", "kx_jpeg_tool"))
    cjpeg, djpeg = shutil.which("cjpeg"), shutil.which("djpeg")
    mid = []
    for i in range(a.files):
        p = w("m%03d.jpg" % i)
        mid.append(p)
        if not os.path.exists(p):
            if i == 0:
                subprocess.check_call([convert, "-size", "1000x750", "-seed", "3", "plasma:fractal",
                                       "-resize", "4000x3000!", "-seed", "3", "-attenuate", "0.6", "+noise", "Gaussian",
                                       "-quality", "90", p])
            else:
                shutil.copyfile(mid[0], p)

    q = ["-quality", "90"]
    vq = lambda name: w(name) + "[Q=90]"
    out = lambda who, name: w("%s_%s.jpg" % (who, name))
    # Our contrast 30 is a slope of 100/70; ImageMagick's slope is
    # tan(pi (c + 100) / 400), which gives that slope at c = 22.2.
    # The batch's own tables, for vips maplut (one process, as for the rest).
    solarize = lut_file(w("solarize128.pgm"), lambda i: 255 - i if i > 128 else i)
    posterize = lut_file(w("posterize4.pgm"), lambda i: int(round(int(round(i * 3 / 255.0)) * 255.0 / 3)))
    cases = [
        ("Resize 24 MP to 1920x1280", ["Resize", "1920", "1280"],
         [("vips resize", lambda o: [vips, "resize", big, o + "[Q=90]", "0.32"]),
          ("convert -resize", lambda o: [convert, big, "-resize", "1920x1280!", *q, o])]),
        ("GrayScale", ["GrayScale"],
         [("vips colourspace b-w", lambda o: [vips, "colourspace", big, o + "[Q=90]", "b-w"]),
          ("convert -grayscale Rec601Luma", lambda o: [convert, big, "-grayscale", "Rec601Luma", *q, o])]),
        ("Flip", ["Flip"],
         [("vips flip vertical", lambda o: [vips, "flip", big, o + "[Q=90]", "vertical"]),
          ("convert -flip", lambda o: [convert, big, "-flip", *q, o])]),
        ("Mirror", ["Mirror"],
         [("vips flip horizontal", lambda o: [vips, "flip", big, o + "[Q=90]", "horizontal"]),
          ("convert -flop", lambda o: [convert, big, "-flop", *q, o])]),
        ("Invert", ["Invert"],
         [("vips invert", lambda o: [vips, "invert", big, o + "[Q=90]"]),
          ("convert -negate", lambda o: [convert, big, "-negate", *q, o])]),
        ("Gamma 180", ["Gamma", "180"],
         [("vips gamma 1.8", lambda o: [vips, "gamma", big, o + "[Q=90]", "--exponent", "1.8"]),
          ("convert -gamma 1.8", lambda o: [convert, big, "-gamma", "1.8", *q, o])]),
        ("BrightnessContrast 0 30", ["BrightnessContrast", "0", "30"],
         [("vips linear", lambda o: [vips, "linear", "--uchar", "--", big, o + "[Q=90]", "1.428571", "-54.642857"]),
          ("convert -brightness-contrast", lambda o: [convert, big, "-brightness-contrast", "0x22.2", *q, o])]),
        ("Solarize 128", ["Solarize", "128"],
         [("vips maplut (solarize table)", lambda o: [vips, "maplut", big, o + "[Q=90]", solarize]),
          ("convert -solarize 50%", lambda o: [convert, big, "-solarize", "50.2%", *q, o])]),
        ("Threshold 128", ["Threshold", "128"],
         [("convert -grayscale -threshold", lambda o: [convert, big, "-grayscale", "Rec601Luma", "-threshold", "50%", *q, o])]),
        ("Posterize 4", ["Posterize", "4"],
         [("vips maplut (posterize table)", lambda o: [vips, "maplut", big, o + "[Q=90]", posterize]),
          ("convert +dither -posterize 4", lambda o: [convert, big, "+dither", "-posterize", "4", *q, o])]),
        ("HueSaturation 20 40", ["HueSaturation", "20", "40"],
         [("convert -modulate 100,140,120", lambda o: [convert, big, "-modulate", "100,140,120", *q, o])]),
        ("AutoLevel", ["AutoLevel"],
         [("convert -auto-level", lambda o: [convert, big, "-auto-level", *q, o])]),
        ("RotaryZoom 30 degrees", ["RotaryZoom", "30", "1", "1"],
         [("vips rotate 30", lambda o: [vips, "rotate", big, o + "[Q=90]", "30"]),
          ("convert -rotate 30", lambda o: [convert, big, "-rotate", "30", *q, o])]),
        # No batch command blurs: the picture library's bench tool does, as a whole process.
        ("GaussianBlur sigma 8", lambda o: [tool, "gaussblur", big, o, "8", "90"],
         [("vips gaussblur 8", lambda o: [vips, "gaussblur", big, o + "[Q=90]", "8"]),
          ("convert -gaussian-blur 0x8", lambda o: [convert, big, "-gaussian-blur", "0x8", *q, o])]),
        # Up to sigma 3 the blur is its direct kernel, not box passes.
        ("GaussianBlur sigma 2", lambda o: [tool, "gaussblur", big, o, "2", "90"],
         [("vips gaussblur 2", lambda o: [vips, "gaussblur", big, o + "[Q=90]", "2"])]),
        ("PPM to JPEG", lambda o: [tool, "encode", ppm, o, "90"],
         [("cjpeg -sample 1x1", lambda o: [cjpeg, "-quality", "90", "-sample", "1x1", "-outfile", o, ppm]
           if cjpeg else [None])]),
        ("JPEG to PPM", lambda o: [tool, "decode", big, o[:-4] + ".ppm"],
         [("djpeg", lambda o: [djpeg, "-outfile", o[:-4] + ".ppm", big] if djpeg else [None])]),
    ]

    print("QVBatchX64 (and the picture library's bench tool where the batch has no command) beside vips %s, "
          "%s, cjpeg and djpeg; load average at start %s" %
          (subprocess.run([vips, "--version"], capture_output=True, text=True).stdout.strip() if vips else "(none)",
           convert, load_text()))
    print("%-26s %-32s %8s %8s %6s | %8s %8s %6s | %7s %5s %7s %5s" %
          ("command (24 MP JPEG)", "peer", "ours s", "peer s", "ratio", "ours s", "peer s", "ratio",
           "our MB", "x pic", "PSNR", "load"))
    print("%-26s %-32s %24s | %24s |" % ("", "", "all processors", "processors 0,1"))
    ref = out("im", "Resize 24 MP to 1920x1280")
    for name, args, peers in cases:
        if a.only and a.only not in name:
            continue
        ours_out = out("qv", name)
        if callable(args):
            if not os.access(tool, os.X_OK):
                continue
            qv_cmd = [(args(ours_out), (ours_out, ours_out[:-4] + ".ppm"))]
        else:
            qv_cmd = [([qv, args[0], big, ours_out] + args[1:], (ours_out,))]
        for label, make in peers:
            if make(big)[0] is None:
                continue
            who = "vips" if label.startswith("vips") else "im"
            peer_out = out(who, name)
            cmd = [(make(peer_out), (peer_out, peer_out[:-4] + ".ppm"))]
            t8, p8, m8 = measure_pair(qv_cmd, cmd, a.repeat, False)
            t2, p2, _ = measure_pair(qv_cmd, cmd, a.repeat, True)
            pictures = picture_mb(big) + picture_mb(ours_out)
            d = psnr(ours_out, peer_out, compare)
            print("%-26s %-32s %8.3f %8.3f %6.2f | %8.3f %8.3f %6.2f | %7.1f %5.2f %7s %5s" %
                  (name, label, t8, p8, p8 / t8, t2, p2, p2 / t2, m8 / 1024, m8 / 1024 / pictures if pictures else 0,
                   "-" if d is None else "%.1f dB" % d, load_now()), flush=True)
        if name.startswith("Resize"):
            for who in ("qv", "vips"):
                d = psnr(out(who, name), ref, compare)
                if d is not None:
                    print("  %s Resize against convert -resize: %.2f dB" % ("ours" if who == "qv" else who, d))

    if not a.only or "start" in a.only:
        # A 64 x 64 JPEG: what is timed is the start of each program.
        small = w("small.jpg")
        if not os.path.exists(small):
            subprocess.check_call([convert, "-size", "64x64", "-seed", "5", "plasma:fractal", "-quality", "90", small])
        name = "start-up: 64x64 Resize x 20"
        ours = [[qv, "Resize", small, out("qv", "small"), "32", "32"]] * 20
        for label, cmd in (("vips resize", [vips, "resize", small, out("vips", "small") + "[Q=90]", "0.5"] if vips else None),
                           ("convert -resize", [convert, small, "-resize", "32x32!", *q, out("im", "small")])):
            if not cmd or not cmd[0]:
                continue
            t8, p8, m8 = measure_pair(ours, [cmd] * 20, a.repeat, False)
            t2, p2, _ = measure_pair(ours, [cmd] * 20, a.repeat, True)
            print("%-26s %-32s %8.3f %8.3f %6.2f | %8.3f %8.3f %6.2f | %7.1f %5s %7s %5s" %
                  (name, label, t8, p8, p8 / t8, t2, p2, p2 / t2, m8 / 1024, "", "", load_now()), flush=True)

    if not a.only or "files" in a.only:
        name = "%d x 12 MP Resize, one process each" % a.files
        qv_cmds = [[qv, "Resize", p, out("qv", "seq"), "1920", "1440"] for p in mid]
        vips_cmds = [[vips, "resize", p, vq("vips_seq.jpg"), "0.48"] for p in mid] if vips else None
        if vips_cmds:
            t8, p8, m8 = measure_pair(qv_cmds, vips_cmds, a.repeat, False)
            t2, p2, _ = measure_pair(qv_cmds, vips_cmds, a.repeat, True)
            print("%-26s %-32s %8.3f %8.3f %6.2f | %8.3f %8.3f %6.2f | %7.1f %5s %7s %5s" %
                  (name[:26], "vips resize", t8, p8, p8 / t8, t2, p2, p2 / t2, m8 / 1024, "", "", load_now()))
    print("ratio: the peer's time divided by QVBatchX64's (above 1: QVBatchX64 is faster); "
          "x pic: our peak memory over the input and output pictures' pixels; load: the 1-minute load average "
          "after each line; load average at end %s" % load_text())


if __name__ == "__main__":
    main()
