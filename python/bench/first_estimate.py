"""Whether a new Estimator's first estimate costs what its later ones cost, per method.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/first_estimate.py FOLDER [--rounds N]
                                                                         [--threads N] [--jobs N]

One Estimator of each method is made and used first, so that what a process builds once (the
texture's filter bank, OpenCV's own first calls) is behind us. Then, round after round, a new
Estimator estimates the folder's first picture ten times: the `ms` of its first estimate over
that of its tenth, the median over the rounds. Last, the `ms` of trellon.batch at all cores: its
mean over its median, which a warm-up left in the records would raise. --threads is each
Estimator's (default 0: the machine's cores), --jobs the batch's (default: one per core).
"""

import argparse
import pathlib
import statistics

import cv2

import trellon


def first_over_tenth(picture, method, rounds, threads):
    trellon.Estimator(method, threads=threads).estimate(picture)
    firsts, tenths = [], []
    for _ in range(rounds):
        estimator = trellon.Estimator(method, threads=threads)
        times = [estimator.estimate(picture).ms for _ in range(10)]
        firsts.append(times[0])
        tenths.append(times[9])
    return statistics.median(firsts), statistics.median(tenths)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--threads", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=None)
    args = parser.parse_args()
    pictures = trellon.picture_list(args.folder)
    picture = cv2.imread(str(args.folder / pictures[0]))
    print(f"{'method':8} {'first ms':>9} {'tenth ms':>9} {'ratio':>6}   batch: "
          f"{'mean ms':>8} {'median':>7} {'ratio':>6}")
    for method in trellon.METHODS:
        first, tenth = first_over_tenth(picture, method, args.rounds, args.threads)
        records = trellon.batch(args.folder, method=method, jobs=args.jobs)
        times = [r["ms"] for r in records]
        mean, median = statistics.fmean(times), statistics.median(times)
        print(f"{method:8} {first:9.2f} {tenth:9.2f} {first / tenth:6.2f}          "
              f"{mean:8.2f} {median:7.2f} {mean / median:6.2f}")


if __name__ == "__main__":
    main()
