#!/usr/bin/python3
"""How long trellon-cli takes to start, against a plain OpenCV program that reads the same picture.

    /usr/bin/python3 bench/startup.py [BUILD] [--runs N] [--cpus LIST] [--picture FILE]

Runs three commands in turn, round after round (A B C A B C ...), pinned to the given processors:
the plain program (BUILD/bench/plain_opencv_read: OpenCV's core and codecs, reads and decodes the
picture as 8-bit BGR, prints its size), `trellon-cli --version` and `trellon-cli estimate PICTURE`
(default settings). Each run is timed from its start to its exit, the whole process; each ratio is
taken within a round and the median of the rounds is printed, so a machine whose speed drifts
moves both sides alike.

The estimate's own compute is not start-up: `estimate` prints it (its `ms` field), and the
like-for-like figure is the command's time less that `ms` over the plain program's time. The
printed `ms` of a process's only estimate holds what its first estimate costs beyond a later one
(fresh memory, tables built on first use); that part is shown too, against the median `ms` of the
later estimates of one process that estimates the picture several times.

The picture is a 640x480 scene rendered by BUILD/tools/trellon-scenes unless --picture names one.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed_run(command, cwd):
    """Wall seconds from start to exit, and what the command printed; fails on a non-zero exit."""
    start = time.perf_counter()
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"startup.py: {' '.join(command)} exited with {done.returncode}: "
                 f"{done.stderr.decode(errors='replace').strip()}")
    return elapsed, done.stdout.decode(errors="replace")


def estimate_milliseconds(output):
    """The ms field of each "x y ms path" line that estimate prints."""
    return [float(line.split()[2]) for line in output.splitlines() if line.strip()]


def parse_cpus(text):
    cpus = set()
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.update(range(int(first), int(last or first) + 1))
    return cpus


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build", help="the build folder (build)")
    parser.add_argument("--runs", type=int, default=30, help="counted rounds (30)")
    parser.add_argument("--warmup", type=int, default=3, help="rounds not counted (3)")
    parser.add_argument("--cpus", help="processors to pin to, as 2-5 or 2,3 (default: as started)")
    parser.add_argument("--picture", help="the picture (default: a rendered 640x480 scene)")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    cli = os.path.join(build, "cli", "trellon-cli")
    plain = os.path.join(build, "bench", "plain_opencv_read")
    for program in (cli, plain):
        if not os.access(program, os.X_OK):
            sys.exit(f"startup.py: no {program}; build first (make build)")
    if args.cpus:
        os.sched_setaffinity(0, parse_cpus(args.cpus))

    with tempfile.TemporaryDirectory(prefix="trellon-startup-") as folder:
        picture = args.picture and os.path.abspath(args.picture)
        if not picture:
            scenes = os.path.join(build, "tools", "trellon-scenes")
            timed_run([scenes, "--count", "1", "--seed", "1", folder], folder)
            picture = os.path.join(folder, "scene_001.bmp")
        commands = {
            "plain": [plain, picture],
            "version": [cli, "--version"],
            "estimate": [cli, "estimate", picture],
        }
        seconds = {name: [] for name in commands}
        first_ms = []
        for round_index in range(args.warmup + args.runs):
            # The order turns every round, so that no command always follows the same one.
            names = list(commands)
            shift = round_index % len(names)
            names = names[shift:] + names[:shift]
            for name in names:
                elapsed, output = timed_run(commands[name], folder)
                if round_index < args.warmup:
                    continue
                seconds[name].append(elapsed)
                if name == "estimate":
                    first_ms.append(estimate_milliseconds(output)[0])
        # Later estimates of one process: the first-call costs are paid by then.
        later_ms = []
        for _ in range(5):
            _, output = timed_run([cli, "estimate"] + [picture] * 6, folder)
            later_ms.extend(estimate_milliseconds(output)[1:])

    plain_s = seconds["plain"]

    def ratio(name, less=None):
        """The median over the rounds of the command's time (less `less` seconds) over plain's."""
        return statistics.median((seconds[name][i] - (less[i] if less else 0)) / plain_s[i]
                                 for i in range(len(plain_s)))

    def ms(values):
        return statistics.median(values) * 1000

    first = statistics.median(first_ms)
    later = statistics.median(later_ms)
    compute_s = [m / 1000 for m in first_ms]
    cpus = ",".join(str(c) for c in sorted(os.sched_getaffinity(0)))
    print(f"{args.runs} interleaved rounds on processors {cpus}, medians; picture {picture}")
    print(f"  plain OpenCV read            {ms(plain_s):7.1f} ms")
    print(f"  trellon-cli --version        {ms(seconds['version']):7.1f} ms"
          f"   {ratio('version'):.3f}x")
    print(f"  trellon-cli estimate         {ms(seconds['estimate']):7.1f} ms"
          f"   {ratio('estimate'):.3f}x  (its estimate included)")
    print(f"    its estimate (ms field)    {first:7.1f} ms   of which first-call costs "
          f"{first - later:.1f} ms (later estimates {later:.1f} ms)")
    start_s = [s - c for s, c in zip(seconds["estimate"], compute_s)]
    print(f"    start-up alone             {ms(start_s):7.1f} ms"
          f"   {ratio('estimate', compute_s):.3f}x  (less its ms field)")

if __name__ == "__main__":
    main()
