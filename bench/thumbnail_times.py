#!/usr/bin/env python3
"""Times `pictool thumbnail` on every metafile of the picture-file corpus that opens, as a file manager
runs it (a process per file, start-up included), and lists the slowest.

    python3 bench/thumbnail_times.py [--pictool build/pictool] [--size 256] [--top 5]
"""
import argparse
import csv
import os
import subprocess
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--pictool", default=os.path.join(root, "build", "pictool"))
parser.add_argument("--corpus", default=os.path.join(root, "tests", "data", "corpus"))
parser.add_argument("--size", type=int, default=256)
parser.add_argument("--top", type=int, default=5)
args = parser.parse_args()

with open(os.path.join(args.corpus, "expect.tsv"), newline="") as f:
    paths = [row["path"] for row in csv.DictReader(f, delimiter="\t")
             if row["expected"] == "load" and row["path"].split("/")[0] in ("wmf", "emf")]
times = []
with tempfile.TemporaryDirectory() as folder:
    out = os.path.join(folder, "thumbnail.png")
    for path in paths:
        start = time.perf_counter()
        result = subprocess.run([args.pictool, "thumbnail", os.path.join(args.corpus, path), out, str(args.size)],
                                capture_output=True, text=True)
        times.append((time.perf_counter() - start, path, result.returncode, result.stderr.strip()))
times.sort(reverse=True)
print(f"{len(times)} metafiles, thumbnails of {args.size} pixels; total {sum(t for t, *_ in times):.2f} s")
for seconds, path, status, error in times[:args.top]:
    print(f"{seconds:8.3f} s  {path}" + (f"  (exit {status}: {error})" if status else ""))
