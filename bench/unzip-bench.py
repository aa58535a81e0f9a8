#!/usr/bin/env python3
"""Extraction benchmark: tovunzip against bsdtar, unzip, Python's zipfile and
a floor that only inflates and CRCs into memory. Builds a test archive of
about SIZE MB uncompressed (many small files and a few large ones, text and
binary), times each tool RUNS times into a fresh folder, prints medians,
ratios to tovunzip and peak resident sizes.

  bench/unzip-bench.py --tovunzip build/native/tools/tovunzip/tovunzip \
                       --floor FLOOR [--size 200] [--runs 5] [--work DIR]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

WORDS = ("install folder archive entry window button shortcut registry payload "
         "program version product temporary deflate stream buffer central local "
         "header record signature comment").split()


def folder_info(name):
    info = zipfile.ZipInfo(name)
    info.external_attr = (0o40755 << 16) | 0x10  # Unix and DOS folder bits
    return info


def make_archive(path, size_mb, seed=1):
    rnd = random.Random(seed)
    target = size_mb * 1024 * 1024
    large = [("large/text-%d.log" % i, "text") for i in range(2)] + \
            [("large/blob-%d.bin" % i, "binary") for i in range(2)]
    large_each = target * 0.45 / len(large)
    small_total = target - large_each * len(large)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr(folder_info("large/"), b"")
        written, folder = 0, -1
        i = 0
        while written < small_total:
            if i % 500 == 0:
                folder += 1
                z.writestr(folder_info("small/%03d/" % folder), b"")
            n = rnd.randint(200, 16000)
            if i % 4 == 3:  # some binary among the small files
                data = rnd.randbytes(n // 4) * 4
            else:
                data = " ".join(rnd.choice(WORDS) for _ in range(n // 7)).encode()
            info = zipfile.ZipInfo("small/%03d/f%06d.%s" % (folder, i, "bin" if i % 4 == 3 else "txt"))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
            written += len(data)
            i += 1
        for name, kind in large:
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with z.open(info, "w", force_zip64=False) as f:
                left = int(large_each)
                while left > 0:
                    n = min(left, 1 << 20)
                    if kind == "text":
                        chunk = "\n".join(" ".join(rnd.choice(WORDS) for _ in range(12))
                                          for _ in range(n // 80)).encode()[:n]
                    else:
                        chunk = rnd.randbytes(n // 2) + bytes(n - n // 2)
                    f.write(chunk)
                    left -= len(chunk)
    return i + len(large)


def run(cmd):
    """Wall time and peak resident size (MB) of one run of cmd. The size
    comes from GNU time: a child forked from this (large) Python process
    would inherit Python's high-water mark."""
    with tempfile.TemporaryFile() as errf:
        start = time.perf_counter()
        proc = subprocess.Popen(["/usr/bin/time", "-f", "%M"] + cmd,
                                stdout=subprocess.DEVNULL, stderr=errf)
        code = proc.wait()
        elapsed = time.perf_counter() - start
        errf.seek(0)
        lines = errf.read().decode(errors="replace").strip().splitlines()
    rss_kb = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    err = "\n".join(lines[:-1])
    # Every tool must extract everything: any complaint voids the figures.
    if code != 0 or err.strip():
        sys.exit("%s failed (%d): %s" % (cmd[0], code, err[:500]))
    return elapsed, rss_kb / 1024.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tovunzip", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--size", type=int, default=200)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", default="build/unzip-bench")
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    archive = os.path.join(args.work, "bench-%d.zip" % args.size)
    if not os.path.exists(archive):
        count = make_archive(archive, args.size)
        print("built %s: %d files, %.1f MB compressed" %
              (archive, count, os.path.getsize(archive) / 1e6))
    out = os.path.join(args.work, "out")
    tools = [
        ("tovunzip x", lambda: [args.tovunzip, "x", archive, out]),
        ("bsdtar -xf", lambda: ["bsdtar", "-xf", archive, "-C", out]),
        ("unzip -qo", lambda: ["unzip", "-qo", archive, "-d", out]),
        ("python3 -m zipfile -e", lambda: [sys.executable, "-m", "zipfile", "-e", archive, out]),
        ("floor (inflate+CRC)", lambda: [args.floor, archive]),
    ]
    results = {name: [] for name, _ in tools}
    rss = {name: 0.0 for name, _ in tools}
    for _ in range(args.runs):  # interleaved, so drift hits every tool alike
        for name, cmd in tools:
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            t, m = run(cmd())
            results[name].append(t)
            rss[name] = max(rss[name], m)
    shutil.rmtree(out, ignore_errors=True)
    ours = statistics.median(results["tovunzip x"])
    print("archive %s (%d MB uncompressed), %d runs each" % (archive, args.size, args.runs))
    print("%-24s %10s %14s %12s" % ("tool", "median s", "ratio to ours", "peak RSS MB"))
    for name, _ in tools:
        med = statistics.median(results[name])
        print("%-24s %10.3f %14.2f %12.1f" % (name, med, med / ours, rss[name]))


if __name__ == "__main__":
    main()
