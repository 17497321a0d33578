#!/usr/bin/env python3
"""Times the launcher's start on a large folder on tmpfs, up to its first complete
screen, beside whole runs of `ls -f` and `find` on the same folder, in rounds on
all cores, on two and on one; prints the median of the per-round ratios, then
the in-process scan timer (scandir_bench) on the same core sets.

usage: bench/scan.py [--build DIR] [--rounds N] [--files N ...] [--work DIR]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminal  # noqa: E402


def run(argv, env, cpus):
    """Seconds from fork to exit of one whole process, its output discarded."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    started = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            os.dup2(devnull, 1)
            os.sched_setaffinity(0, cpus)
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)
    _, status = os.waitpid(pid, 0)
    took = time.perf_counter() - started
    os.close(devnull)
    if status != 0:
        raise SystemExit("%s failed with status %d" % (" ".join(argv), status))
    return took


def rounds(korvane, others, env, cpus, count):
    """Per round one start of each, the order turned by one each round; the
    medians of each program and korvane's ratios to each of the others, with
    their spread."""
    timers = [lambda: korvane.firstscreen(cpus)]
    timers += [lambda argv=argv: run(argv, env, cpus) for argv in others]
    times = [[] for _ in timers]
    with terminal.Away(cpus):
        for i in range(count):
            order = list(range(len(timers)))
            order = order[i % len(order):] + order[:i % len(order)]
            for j in order:
                times[j].append(timers[j]())
    medians = [statistics.median(t) for t in times]
    ratios = [terminal.spread([k / o for k, o in zip(times[0], t)]) for t in times[1:]]
    return medians, ratios


def inprocess(build, folder, cpus, reps):
    """The in-process timer's medians of the scan and of ls -f, and its ratio."""
    out = subprocess.run([os.path.join(build, "scandir_bench"), folder, str(reps)],
                         capture_output=True, text=True, check=True,
                         preexec_fn=lambda: os.sched_setaffinity(0, cpus)).stdout
    figures = {line[:14].strip(): float(line[14:].split()[0]) for line in out.splitlines()
               if line[:14].strip() in ("scandir", "ls -f", "ratio")}
    return figures["scandir"], figures["ls -f"], figures["ratio"]


def main():
    """The table of whole-process times, then the in-process one, per folder size."""
    args = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    args.add_argument("--build", default=os.path.join(terminal.TOP, "build"))
    args.add_argument("--rounds", type=int, default=15)
    args.add_argument("--files", type=int, nargs="+", default=[100000])
    args.add_argument("--work", default="/dev/shm/korvane-bench",
                      help="where the folders are made (tmpfs)")
    opts = args.parse_args()
    build = os.path.abspath(opts.build)
    subprocess.run(["cmake", "--build", build, "--target", "korvane", "scandir_bench"],
                   check=True, stdout=subprocess.DEVNULL)
    home = os.path.join(opts.work, "home")
    os.makedirs(home, exist_ok=True)
    env = terminal.environment(home, {})
    coresets = terminal.coresets()

    for count in opts.files:
        folder = terminal.makefolder(opts.work, count)
        korvane, _ = terminal.subjects(build, folder, home, "SUB000")
        korvane.calibrate()
        others = [["ls", "-f", folder], ["find", folder]]
        print("%d files in %s, median of %d rounds, times in ms" % (count, folder, opts.rounds))
        print("%-8s %10s %8s %8s  %-22s %s" % ("cores", "korvane", "ls -f", "find",
                                                "korvane/ls -f", "korvane/find (quartiles)"))
        for label, cpus in coresets:
            (k, ls, find), (rls, rfind) = rounds(korvane, others, env, cpus, opts.rounds)
            print("%-8s %10.1f %8.1f %8.1f  %-22s %s" % (label, k * 1000, ls * 1000,
                                                      find * 1000, rls, rfind))
            sys.stdout.flush()
        print("in process (scandir_bench), median of %d pairs, times in ms" % opts.rounds)
        print("%-8s %12s %10s %14s" % ("cores", "scandir", "ls -f", "scandir/ls -f"))
        for label, cpus in coresets:
            print("%-8s %12.1f %10.1f %14.2f" % ((label,) + inprocess(build, folder, cpus,
                                                                      opts.rounds)))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
