#!/usr/bin/env python3
"""How long a "go movetime 100" really takes, from the "go" to the "bestmove".

For every table size and thread count a few fresh engines are started; each sets
its options, answers "isready", then runs a few searches of the start position.
The wall time of each search is taken on this side of the pipe, so everything the
engine does between the two lines counts (setting up, first touches of memory,
thread wake-ups, the final output). Prints the median and the maximum per row.

  tools/movetime_latency.py [--engine build/varnic] [--hash 16,256,1024,4096]
                            [--threads 1,8] [--processes 3] [--searches 6]
                            [--movetime 100]

Run it pinned, e.g. `taskset -c 9-14 tools/movetime_latency.py`; the pinning is
inherited by the engines.
"""

import argparse
import statistics
import subprocess
import sys
import time


def wait_for(proc, prefix, timeout=120.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("engine output ended before '%s'" % prefix)
        if line.startswith(prefix):
            return line
    raise RuntimeError("no '%s' within %.0f s" % (prefix, timeout))


def send(proc, line):
    proc.stdin.write(line + "\n")
    proc.stdin.flush()


def one_process(engine, hash_mb, threads, searches, movetime):
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True, bufsize=1)
    times = []
    ready_ms = None
    try:
        send(proc, "uci")
        wait_for(proc, "uciok")
        send(proc, "setoption name Hash value %d" % hash_mb)
        send(proc, "setoption name Threads value %d" % threads)
        t0 = time.monotonic()
        send(proc, "isready")
        wait_for(proc, "readyok")
        ready_ms = (time.monotonic() - t0) * 1000
        for _ in range(searches):
            send(proc, "position startpos")
            send(proc, "isready")
            wait_for(proc, "readyok")
            t0 = time.monotonic()
            send(proc, "go movetime %d" % movetime)
            wait_for(proc, "bestmove")
            times.append((time.monotonic() - t0) * 1000)
        send(proc, "quit")
        proc.wait(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return times, ready_ms


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--engine", default="build/varnic")
    ap.add_argument("--hash", default="16,256,1024,4096")
    ap.add_argument("--threads", default="1,8")
    ap.add_argument("--processes", type=int, default=3)
    ap.add_argument("--searches", type=int, default=6)
    ap.add_argument("--movetime", type=int, default=100)
    args = ap.parse_args()

    print("%6s %7s %8s %8s %6s %10s" % ("Hash", "Threads", "median", "max", "over", "readyok"))
    for threads in [int(t) for t in args.threads.split(",")]:
        for hash_mb in [int(h) for h in args.hash.split(",")]:
            times, ready = [], []
            for _ in range(args.processes):
                t, r = one_process(args.engine, hash_mb, threads, args.searches, args.movetime)
                times += t
                ready.append(r)
            over = sum(1 for t in times if t > args.movetime * 1.5)
            print("%6d %7d %8.1f %8.1f %6d %10.1f" % (hash_mb, threads, statistics.median(times),
                                                      max(times), over, max(ready)))
            sys.stdout.flush()
    print("(ms; 'over': searches above 1.5 x movetime; 'readyok': slowest answer to the "
          "isready after the options)")


if __name__ == "__main__":
    main()
