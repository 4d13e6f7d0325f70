"""The cost of calling the estimator from Python, and the gain of threads.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/overhead.py FOLDER [--repeats N]
                                                                     [--threads N] [--cli PATH]

Per picture, the wall time of Estimator.estimate (array checks, GIL release, result object)
against the time of the C++ Process alone that the same call reports as `ms`: the overhead is
their difference over Process, for the median of the repeats. Then the same pictures on one
thread with one Estimator and on N threads with one Estimator each, as wall time. With --cli,
also the median `ms` of trellon-cli estimate on the same files, the C++ program's own Process.
"""

import argparse
import csv
import io
import statistics
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import cv2

import trellon


def overhead(pictures, repeats):
    estimator = trellon.Estimator()
    for picture in pictures:  # the working images are made on the first picture of a size
        estimator.estimate(picture)
    walls, processes = [], []
    for _ in range(repeats):
        for picture in pictures:
            start = time.perf_counter()
            result = estimator.estimate(picture)
            walls.append((time.perf_counter() - start) * 1000)
            processes.append(result.ms)
    extra = [w - p for w, p in zip(walls, processes)]
    return (statistics.median(walls), statistics.median(processes), statistics.median(extra),
            sum(extra) / sum(processes))


def cli_process_ms(cli, paths, repeats):
    ms = []
    for _ in range(repeats):
        out = subprocess.run([cli, "estimate", "--csv", *paths], check=True, capture_output=True,
                             text=True).stdout
        ms += [float(row["ms"]) for row in csv.DictReader(io.StringIO(out))]
    return statistics.median(ms)


def threads_wall(pictures, threads):
    def run(share):
        estimator = trellon.Estimator()
        for picture in share:
            estimator.estimate(picture)

    shares = [pictures[i::threads] for i in range(threads)]
    start = time.perf_counter()
    with ThreadPoolExecutor(threads) as pool:
        list(pool.map(run, shares))
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--cli", help="trellon-cli, to compare with its own Process times")
    args = parser.parse_args()
    paths = [f"{args.folder}/{n}" for n in trellon.picture_list(args.folder)]
    paths = [p for p in paths if cv2.imread(p) is not None]
    if not paths:
        sys.exit(f"no readable pictures in {args.folder}")
    pictures = [cv2.imread(p) for p in paths]

    wall_ms, process_ms, extra_ms, share = overhead(pictures, args.repeats)
    print(f"{len(pictures)} pictures x {args.repeats}: Process median {process_ms:.2f} ms, "
          f"Python call adds median {extra_ms * 1000:.0f} us, total overhead {share * 100:.2f} %")
    if args.cli:
        cli_ms = cli_process_ms(args.cli, paths, args.repeats)
        print(f"estimate() wall median {wall_ms:.2f} ms against trellon-cli's Process median "
              f"{cli_ms:.2f} ms: {(wall_ms / cli_ms - 1) * 100:+.1f} %")
    one = threads_wall(pictures * 2, 1)
    many = threads_wall(pictures * 2, args.threads)
    count = 2 * len(pictures)
    print(f"{count} estimates: 1 thread {one:.2f} s ({count / one:.1f}/s), {args.threads} threads "
          f"{many:.2f} s ({count / many:.1f}/s), speed-up {one / many:.2f}x")
    start = time.perf_counter()
    trellon.Estimator().estimate_many(pictures * 2, jobs=args.threads)
    batched = time.perf_counter() - start
    print(f"estimate_many(jobs={args.threads}): {batched:.2f} s ({count / batched:.1f}/s)")


if __name__ == "__main__":
    main()
