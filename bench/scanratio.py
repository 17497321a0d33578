#!/usr/bin/env python3
"""Whole processes side by side: one scan of a directory (scandir_bench DIR 0)
and `ls -f` of it, run in pairs; prints the median of the pairs' ratios.
usage: scanratio.py BUILD DIR [PAIRS] [CPUS for taskset]
(build the target first: cmake --build BUILD --target scandir_bench)"""

import os
import statistics
import subprocess
import sys
import time


def timed(argv):
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    build, folder = sys.argv[1], sys.argv[2]
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    pin = ["taskset", "-c", sys.argv[4]] if len(sys.argv) > 4 else []
    scan = pin + [os.path.join(build, "scandir_bench"), folder, "0"]
    ls = pin + ["ls", "-f", folder]
    timed(scan), timed(ls)
    ratios, scans, lss = [], [], []
    for _ in range(pairs):
        s, l = timed(scan), timed(ls)
        scans.append(s)
        lss.append(l)
        ratios.append(s / l)
    cpus = len(os.sched_getaffinity(0))
    if pin:
        ranges = [part.split("-") for part in sys.argv[4].split(",")]
        cpus = sum(int(r[-1]) - int(r[0]) + 1 for r in ranges)
    print("cpus %s  scan %.1f ms  ls -f %.1f ms  median ratio %.2f (%d pairs)" % (
        cpus, statistics.median(scans) * 1e3, statistics.median(lss) * 1e3,
        statistics.median(ratios), pairs))


if __name__ == "__main__":
    main()
