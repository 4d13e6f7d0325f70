"""trellon-cli batch spread over a Dask cluster.

    /usr/bin/python3 -m trellon.dask_batch FOLDER [--scheduler ADDRESS] [--workers N]
        [--method NAME] [--output DIR] [--csv FILE] [--json FILE] [--plot FILE.png]
        [--plot-normalised FILE.png] [--pictures GLOB,...] [--labels FILE]
        [--label-columns NAME,X,Y] [--max-pixels N]

The picture list is split into tasks; each worker thread keeps one Estimator and runs the
pictures of a task as trellon-cli batch runs them. The client writes the same CSV,
"VP_Distance.txt", accuracy curve and mean line as trellon-cli batch, in list order, whatever
the cluster. Without --scheduler a LocalCluster of --workers processes (default: one per core)
is started on this machine. A worker lost in the middle has its tasks run again elsewhere by the
scheduler; every picture's record comes from exactly one finished task, so nothing is missing
or doubled.

Every worker must import trellon (`make python` on each machine) and see FOLDER at the same
path (a shared file system).
"""

import argparse
import math
import os
import sys
import threading
import time

import trellon
from trellon import _trellon

# How long the client tries to reach a --scheduler before it gives up: a scheduler that is up
# answers in well under a second, even across a network.
CONNECT_SECONDS = 5

# Tasks per worker thread: enough that a lost worker costs little and the load evens out, few
# enough that the scheduler's per-task cost stays small against a picture's estimate.
TASKS_PER_THREAD = 4

# As trellon-cli batch --max-pixels: larger pictures are named and left out.
MAX_PIXELS = 100_000_000

_local = threading.local()


def _thread_estimator(method, max_pixels):
    estimators = getattr(_local, "estimators", None)
    if estimators is None:
        # Pictures run in parallel on the workers: OpenCV's own thread pool would only compete.
        _trellon._set_opencv_threads(1)
        estimators = _local.estimators = {}
    key = (method, max_pixels)
    if key not in estimators:
        # One thread a picture: the batch's pictures already fill the cores.
        estimators[key] = trellon.Estimator(method, threads=1, max_pixels=max_pixels)
    return estimators[key]


def run_pictures(folder, names, method="edges", labels=None, max_pixels=MAX_PIXELS):
    """One task: [(record or None, reason or None)] for `names` of `folder`, in order, scored
    against `labels` ({name: (x, y)}, read by the client), or the .txt beside each picture."""
    estimator = _thread_estimator(method, max_pixels)
    return [estimator._record_in_folder(folder, name, labels) for name in names]


def _chunks(names, threads):
    size = max(1, math.ceil(len(names) / max(1, threads * TASKS_PER_THREAD)))
    return [names[i : i + size] for i in range(0, len(names), size)]


def _error(text):
    print(text, file=sys.stderr, flush=True)


def _shown(path):
    """A file name as trellon-cli's messages show it: one line, nothing a terminal would run."""
    return _trellon._printable_name(path)


def run(folder, scheduler=None, workers=None, output=None, csv=None, progress=None,
        method="edges", json=None, plot=None, plot_normalised=None, pictures="*.bmp", labels=None,
        label_columns=None, max_pixels=MAX_PIXELS):
    """Runs the batch as the command line does; returns trellon-cli batch's exit status.

    scheduler: a Dask scheduler address, or None for a LocalCluster of `workers` processes.
    method: one of trellon.METHODS, as trellon-cli batch --method.
    output, csv, json, plot, plot_normalised: as trellon-cli batch's --output, --csv, --json,
        --plot and --plot-normalised (None: the program's output folder, no such file).
    progress: None or progress(done, total), pictures done so far, called on this thread.
    pictures, labels, label_columns: as trellon-cli batch's --pictures, --labels and
        --label-columns; the labels are read (and refused) here, before any task runs.
    max_pixels: as trellon-cli batch --max-pixels: larger pictures are named and left out.
    Messages go to standard error and the mean line to standard output, as the command does.
    While another run (a batch, a report) writes into the output folder, the run is refused at
    once, before any cluster starts, with status 4.
    """
    # Held from before the first picture to the last file written, as trellon-cli batch holds it.
    try:
        folder_lock = _trellon._OutputFolderLock(
            None if output is None else os.fspath(output), "trellon.dask_batch")
    except BlockingIOError as refused:
        _error(f"trellon.dask_batch: {refused}")
        return 4
    with folder_lock:
        return _run(folder, scheduler, workers, output, csv, progress, method, json, plot,
                    plot_normalised, pictures, labels, label_columns, max_pixels)


def _run(folder, scheduler, workers, output, csv, progress, method, json, plot, plot_normalised,
         pictures, labels, label_columns, max_pixels):
    from dask.distributed import Client, LocalCluster, as_completed

    # By its module's name, so that workers import it (under `python3 -m` this module is
    # __main__, which would be pickled whole).
    from trellon.dask_batch import run_pictures

    if method not in trellon.METHODS:
        raise ValueError(f"unknown method {method!r}; accepted: {', '.join(trellon.METHODS)}")
    start = time.monotonic()
    # Names as os.fsdecode gives them (a name that is not UTF-8 holds surrogate escapes): they
    # travel to the workers and back as they are, and open the same files there.
    folder = os.fsdecode(folder)
    try:
        names = _trellon._picture_files(folder, pictures)
    except ValueError as refused:
        _error(f"trellon.dask_batch: {refused}")
        return 1
    except OSError:
        _error(f"trellon.dask_batch: cannot list the folder {_shown(folder)}")
        return 2
    if not names[0] and names[1]:
        _error("trellon.dask_batch: " + names[1].replace("pictures=", "--pictures "))
    names = names[0]
    try:
        points, notes = _trellon._folder_labels(folder, names, labels, label_columns)
    except ValueError as refused:
        _error(f"trellon.dask_batch: labels refused: {refused}")
        return 2
    for note in notes:
        _error(f"trellon.dask_batch: {note}")
    worker_folder = os.path.abspath(folder)

    cluster = None
    if scheduler is None:
        cluster = LocalCluster(
            n_workers=workers or os.cpu_count() or 1,
            threads_per_worker=1,
            processes=True,
            dashboard_address=":0",
        )
    try:
        if cluster is not None:
            client = Client(cluster)
        else:
            try:
                client = Client(scheduler, timeout=CONNECT_SECONDS)
            except (OSError, ValueError, TypeError) as failure:
                _error(f"trellon.dask_batch: cannot reach the Dask scheduler at {scheduler}: "
                       f"{failure}")
                return 2
        with client:
            threads = sum(client.nthreads().values()) or 1
            chunks = _chunks(names, threads)
            futures = [
                client.submit(run_pictures, worker_folder, chunk, method,
                              {n: points[n] for n in chunk if n in points}, max_pixels, pure=False,
                              retries=2)
                for chunk in chunks
            ]
            index = {future.key: i for i, future in enumerate(futures)}
            results = [None] * len(chunks)
            done = 0
            line = _trellon._ProgressLine(len(names))
            for future in as_completed(futures):
                i = index[future.key]
                results[i] = future.result()
                done += len(chunks[i])
                line.step(len(chunks[i]))
                if progress is not None:
                    progress(done, len(names))
            line.finish()
    finally:
        if cluster is not None:
            cluster.close()

    records = []
    unreadable = 0
    for chunk, chunk_results in zip(chunks, results):
        for name, (record, reason) in zip(chunk, chunk_results):
            if record is None:
                unreadable += 1
                path = os.path.join(folder, name)
                what = "estimate" if reason.startswith("out of memory") else "read"
                _error(f"trellon.dask_batch: cannot {what} picture {_shown(path)}: {reason}")
            else:
                records.append(record)
    scored = sum(1 for r in records if r["distance"] is not None)
    loose = ""
    if notes:
        loose = f", {len(notes)} ground truth{'s' if len(notes) > 1 else ''} read loosely"
    _error(f"pictures: {len(records)} processed, {scored} scored, {unreadable} unreadable{loose}")

    def path(p):
        return None if p is None else os.fspath(p)

    written, mean_line, messages, normalised_line = _trellon._write_report(
        records, path(output), path(csv), json=path(json), plot=path(plot),
        plot_normalised=path(plot_normalised))
    for message in messages:
        _error(message)
    seconds = time.monotonic() - start
    rate = len(names) / seconds if seconds > 0 else 0.0
    _error(f"batch: {len(names)} pictures in {seconds:.3f} s, {rate:.1f} pictures/s")
    if normalised_line:
        _error(normalised_line)
    print(mean_line, flush=True)
    if not written:
        return 4
    return 3 if unreadable else 0


def _positive(text):
    try:
        value = int(text)
    except ValueError:
        value = 0
    if value < 1:
        raise argparse.ArgumentTypeError("needs a whole number of at least 1")
    return value


def _non_empty(text):
    if not text:
        raise argparse.ArgumentTypeError("needs a non-empty value")
    return text


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="/usr/bin/python3 -m trellon.dask_batch",
        description="trellon-cli batch on a Dask cluster: the same CSV, VP_Distance.txt, "
        "curve and mean.",
    )
    parser.add_argument("folder", help="the picture folder (the same path on every worker)")
    parser.add_argument("--scheduler", type=_non_empty, metavar="ADDRESS",
                        help="a running Dask scheduler (default: a LocalCluster here)")
    parser.add_argument("--workers", type=_positive, metavar="N",
                        help="LocalCluster worker processes (default: one per core)")
    parser.add_argument("--output", type=_non_empty, metavar="DIR",
                        help="output folder (default: $TRELLON_OUTPUT_DIR, else ./trellon-output)")
    parser.add_argument("--method", choices=trellon.METHODS, default="edges",
                        help="the estimation method, as trellon-cli batch --method (default: edges)")
    parser.add_argument("--csv", type=_non_empty, metavar="FILE",
                        help="per-picture records as trellon-cli batch --csv writes them")
    parser.add_argument("--json", type=_non_empty, metavar="FILE",
                        help="the same records as JSON, as trellon-cli batch --json writes them")
    parser.add_argument("--plot", type=_non_empty, metavar="FILE.png",
                        help="write the curve to FILE.png, not the output folder")
    parser.add_argument("--plot-normalised", type=_non_empty, metavar="FILE.png",
                        help="also write the curve over the normalised error to FILE.png")
    parser.add_argument("--pictures", type=_non_empty, metavar="GLOB,...", default="*.bmp",
                        help="the folder's pictures by name patterns (default: *.bmp)")
    parser.add_argument("--labels", type=_non_empty, metavar="FILE",
                        help="score against the labels of FILE (CSV or JSON), not the .txt files")
    parser.add_argument("--label-columns", type=_non_empty, metavar="NAME,X,Y",
                        help="the labels file's columns (default: recognised names)")
    parser.add_argument("--max-pixels", type=_positive, metavar="N", default=MAX_PIXELS,
                        help="refuse pictures of more than N pixels, as trellon-cli batch does "
                        f"(default {MAX_PIXELS})")
    try:
        args = parser.parse_args(argv)
    except SystemExit as exit_:
        # argparse's usage errors end with 2; the command line's end with 1.
        return 1 if exit_.code else 0
    if args.scheduler is not None and args.workers is not None:
        _error("trellon.dask_batch: --workers sizes a LocalCluster; it does not go with --scheduler")
        return 1
    return run(args.folder, args.scheduler, args.workers, args.output, args.csv,
               method=args.method, json=args.json, plot=args.plot,
               plot_normalised=args.plot_normalised, pictures=args.pictures, labels=args.labels,
               label_columns=args.label_columns, max_pixels=args.max_pixels)


if __name__ == "__main__":
    sys.exit(main())
