"""trellon-cli batch spread over a Dask cluster.

    /usr/bin/python3 -m trellon.dask_batch FOLDER [--scheduler ADDRESS] [--workers N]
        [--method NAME] [--output DIR] [--csv FILE] [--json FILE] [--timings] [--plot FILE.png]
        [--plot-normalised FILE.png] [--pictures GLOB,...] [--labels FILE]
        [--label-columns NAME,X,Y] [--max-pixels N] [--html FILE] [--html-thumb PX]
        [--set NAME=VALUE]...

    records, summary = trellon.dask_batch.run(FOLDER, client=client)   # from a notebook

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
import contextlib
import math
import os
import signal
import sys
import threading
import time
from typing import NamedTuple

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


def _thread_estimator(method, max_pixels, settings=None):
    estimators = getattr(_local, "estimators", None)
    if estimators is None:
        # Pictures run in parallel on the workers: OpenCV's own thread pool would only compete.
        _trellon._set_opencv_threads(1)
        estimators = _local.estimators = {}
    key = (method, max_pixels, tuple(sorted((settings or {}).items())))
    if key not in estimators:
        # One thread a picture: the batch's pictures already fill the cores.
        estimators[key] = trellon.Estimator(method, threads=1, max_pixels=max_pixels,
                                            settings=settings)
    return estimators[key]


def run_pictures(folder, names, method="edges", labels=None, max_pixels=MAX_PIXELS, settings=None,
                 timings=False):
    """One task: the records of some pictures of a folder, as a worker runs them.

    Parameters
    ----------
    folder : str, bytes or os.PathLike
        The pictures' folder, at the same path on every worker.
    names : sequence of str
        The pictures' file names in `folder`.
    method : {'edges', 'texture', 'fused', 'surface'}, optional
        One of trellon.METHODS.
    labels : dict, optional
        {name: (x, y)} to score against, read by the client; None for the .txt beside each
        picture.
    max_pixels : int, optional
        Larger pictures are left out, with their reason.
    settings : dict of str to number, optional
        The methods' settings to change, as trellon.Estimator takes them.
    timings : bool, optional
        Each record ends with its stages' fields (STAGE_ms), as trellon.batch's with timings.

    Returns
    -------
    outcomes : list of (Record or None, str or None)
        (record, None) for each picture in order, or (None, the reason) for one that cannot be
        read.

    Raises
    ------
    ValueError
        An unknown method, or a setting outside its allowed values.
    TypeError
        An unknown setting's name.

    Examples
    --------
    >>> import cv2, numpy as np, os, trellon.dask_batch
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> os.makedirs("walk", exist_ok=True)
    >>> _ = cv2.imwrite(os.path.join("walk", "walk.bmp"), picture)
    >>> [(record, reason)] = trellon.dask_batch.run_pictures("walk", ["walk.bmp"])
    >>> record["x"], record["y"], reason
    (321, 179, None)
    """
    estimator = _thread_estimator(method, max_pixels, settings)
    return [estimator._record_in_folder(folder, name, labels, timings) for name in names]


def _chunks(names, threads):
    size = max(1, math.ceil(len(names) / max(1, threads * TASKS_PER_THREAD)))
    return [names[i : i + size] for i in range(0, len(names), size)]


def _error(text):
    print(text, file=sys.stderr, flush=True)


def _shown(path):
    """A file name as trellon-cli's messages show it: one line, nothing a terminal would run."""
    return _trellon._printable_name(path)


class BatchOutcome(NamedTuple):
    """What run() gives back: the records and the batch's summary.

    Attributes
    ----------
    records : list of Record
        One dict per readable picture in list order, with the fields trellon.batch gives (the
        values trellon-cli batch's CSV holds).
    summary : dict
        pictures (listed), processed, scored, unreadable (a list of (path, reason)), mean (the
        batch's last line, "mean: ..."), normalised (the normalised error's line, or None),
        seconds (the whole run), written (False when a file asked for could not be written; the
        messages name it), messages (what trellon-cli batch says on standard error) and status
        (trellon-cli batch's exit status for the same run).

    Examples
    --------
    >>> import trellon.dask_batch
    >>> records, summary = trellon.dask_batch.BatchOutcome([], {"status": 0})
    >>> records, summary["status"]
    ([], 0)
    """

    records: list
    summary: dict


def _progress_call(progress):
    """progress(done, total), or a progress bar with update(n) (tqdm's), as the module takes."""
    if progress is None or callable(progress):
        return progress
    if not hasattr(progress, "update"):
        raise TypeError("progress must be callable as progress(done, total), a progress bar with "
                        f"update(n) (tqdm's), or None; not {type(progress).__name__}")
    reported = [0]

    def call(done, total):
        if getattr(progress, "total", 0) is None:
            progress.total = total
        progress.update(done - reported[0])
        reported[0] = done

    return call


@contextlib.contextmanager
def _workers_that_skip_the_callers_script():
    """Worker processes started meanwhile do not run the caller's script again.

    A new process of a local cluster imports the main script first, as multiprocessing's spawn
    does, so that functions defined there can run on it; a script that calls run() outside
    `if __name__ == "__main__":` would then start a cluster in every worker, which never comes up.
    The batch's tasks live in this module, so its workers need nothing of the script."""
    main = sys.modules.get("__main__")
    script = getattr(main, "__file__", None)
    if script is None or getattr(main, "__spec__", None) is not None:  # `python3 -m`: by name
        yield
        return
    del main.__file__
    try:
        yield
    finally:
        main.__file__ = script


class _Unreachable(Exception):
    pass


def _connect(scheduler, client, workers):
    """(client, what to close afterwards): the caller's client, a client of the caller's cluster
    or address, or a new LocalCluster's."""
    from dask.distributed import Client

    if client is not None:
        if scheduler is not None or workers is not None:
            raise ValueError("client= names the cluster to use: it goes without scheduler= and "
                             "workers=")
        return client, []
    if isinstance(scheduler, Client):
        return scheduler, []
    if scheduler is not None and hasattr(scheduler, "scheduler_address"):  # a cluster object
        made = Client(scheduler)
        return made, [made]
    if scheduler is None:
        # A terminal's Ctrl-C reaches every process of the command, and a worker process hit
        # while it starts dies with a traceback of its own: while the cluster starts (about a
        # second) Ctrl-C is ignored, which the workers' processes inherit; once started, they
        # ignore it themselves and the batch's end is the client's to make.
        in_main = threading.current_thread() is threading.main_thread()
        before = signal.signal(signal.SIGINT, signal.SIG_IGN) if in_main else None
        try:
            from dask.distributed import LocalCluster

            with _workers_that_skip_the_callers_script():
                cluster = LocalCluster(n_workers=workers or os.cpu_count() or 1,
                                       threads_per_worker=1, processes=True,
                                       dashboard_address=":0")
        finally:
            if in_main:
                signal.signal(signal.SIGINT, before)
        made = [Client(cluster), cluster]
        return made[0], made
    try:
        made = Client(scheduler, timeout=CONNECT_SECONDS)
    except (OSError, ValueError, TypeError) as failure:
        raise _Unreachable(f"cannot reach the Dask scheduler at {scheduler}: {failure}") from None
    return made, [made]


class _Refused(Exception):
    """A run that cannot start: the message, the command's exit status and what run() raises."""

    def __init__(self, message, status, raised):
        super().__init__(message)
        self.status, self.raised = status, raised


def _batch(folder, scheduler, workers, output, csv, progress, method, json, plot,
           plot_normalised, client, html, html_thumb, pictures, labels, label_columns,
           max_pixels, settings, timings):
    """The run: (BatchOutcome, [(message, own)]), own telling the module's own messages from the
    report's, which name themselves. Raises _Refused for a run that cannot start."""
    if method not in trellon.METHODS:
        raise ValueError(f"unknown method {method!r}; accepted: {', '.join(trellon.METHODS)}")
    try:
        settings = _trellon._checked_settings(settings)
    except (TypeError, ValueError) as refused:
        raise _Refused(str(refused), 1, type(refused)) from None
    if not isinstance(timings, bool) and type(timings).__name__ != "bool_":
        raise TypeError(f"timings must be True or False, not {type(timings).__name__}")
    narrowest, widest = _trellon._THUMBNAIL_WIDTHS
    if not narrowest <= html_thumb <= widest:
        raise ValueError(f"html_thumb must lie from {narrowest} to {widest}")
    report = _progress_call(progress)
    # Held from before the first picture to the last file written, as trellon-cli batch holds it.
    try:
        folder_lock = _trellon._OutputFolderLock(
            None if output is None else os.fspath(output), "trellon.dask_batch")
    except BlockingIOError as refused:
        raise _Refused(str(refused), 4, BlockingIOError) from None
    with folder_lock:
        return _batch_in_held_folder(folder, scheduler, workers, output, csv, report, method,
                                     json, plot, plot_normalised, client, html, html_thumb,
                                     pictures, labels, label_columns, max_pixels, settings, timings)


def _batch_in_held_folder(folder, scheduler, workers, output, csv, report, method, json, plot,
                          plot_normalised, client, html, html_thumb, pictures, labels,
                          label_columns, max_pixels, settings, timings):
    from dask.distributed import as_completed

    # By its module's name, so that workers import it (under `python3 -m` this module is
    # __main__, which would be pickled whole).
    from trellon.dask_batch import run_pictures

    start = time.monotonic()
    messages = []
    # Names as os.fsdecode gives them (a name that is not UTF-8 holds surrogate escapes): they
    # travel to the workers and back as they are, and open the same files there.
    folder = os.fsdecode(folder)
    try:
        names = _trellon._picture_files(folder, pictures)
    except ValueError as refused:
        raise _Refused(str(refused), 1, ValueError) from None
    except OSError:
        raise _Refused(f"cannot list the folder {_shown(folder)}", 2, FileNotFoundError) from None
    if not names[0] and names[1]:
        messages.append((names[1].replace("pictures=", "--pictures "), True))
    names = names[0]
    try:
        points, notes = _trellon._folder_labels(folder, names, labels, label_columns)
    except ValueError as refused:
        raise _Refused(f"labels refused: {refused}", 2, ValueError) from None
    messages += [(note, True) for note in notes]
    worker_folder = os.path.abspath(folder)

    try:
        client, made = _connect(scheduler, client, workers)
    except _Unreachable as failure:
        raise _Refused(str(failure), 2, ConnectionError) from None
    futures = []
    try:
        threads = sum(client.nthreads().values()) or 1
        chunks = _chunks(names, threads)
        futures = [
            client.submit(run_pictures, worker_folder, chunk, method,
                          {n: points[n] for n in chunk if n in points}, max_pixels, settings,
                          timings, pure=False, retries=2)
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
            if report is not None:
                report(done, len(names))
        line.finish()
    except BaseException:
        # Ctrl-C or a failing progress: the cluster stops working on this batch at once.
        if futures:
            client.cancel(futures)
        raise
    finally:
        for thing in made:  # the client before its cluster
            thing.close()

    records, unreadable = [], []
    for chunk, chunk_results in zip(chunks, results):
        for name, (record, reason) in zip(chunk, chunk_results):
            if record is None:
                path = os.path.join(folder, name)
                unreadable.append((path, reason))
                what = "estimate" if reason.startswith("out of memory") else "read"
                messages.append((f"cannot {what} picture {_shown(path)}: {reason}", True))
            else:
                records.append(record)
    scored = sum(1 for r in records if r["distance"] is not None)
    loose = ""
    if notes:
        loose = f", {len(notes)} ground truth{'s' if len(notes) > 1 else ''} read loosely"
    messages.append((f"pictures: {len(records)} processed, {scored} scored, "
                     f"{len(unreadable)} unreadable{loose}", False))
    if settings:
        messages.append(("settings: " + " ".join(f"{k}={v}" for k, v in settings.items()), False))

    def path(p):
        return None if p is None else os.fspath(p)

    written, mean_line, report_messages, normalised_line = _trellon._write_report(
        records, path(output), path(csv), json=path(json), plot=path(plot),
        plot_normalised=path(plot_normalised), html=path(html), pictures=worker_folder,
        html_thumb=html_thumb)
    messages += [(message, False) for message in report_messages]
    seconds = time.monotonic() - start
    rate = len(names) / seconds if seconds > 0 else 0.0
    messages.append((f"batch: {len(names)} pictures in {seconds:.3f} s, {rate:.1f} pictures/s",
                     False))
    if normalised_line:
        messages.append((normalised_line, False))
    status = 4 if not written else 3 if unreadable else 0
    summary = {"pictures": len(names), "processed": len(records), "scored": scored,
               "unreadable": unreadable, "mean": mean_line, "normalised": normalised_line or None,
               "seconds": seconds, "written": written,
               "messages": [text for text, _ in messages], "status": status}
    return BatchOutcome(records, summary), messages


def run(folder, scheduler=None, workers=None, output=None, csv=None, progress=None,
        method="edges", json=None, plot=None, plot_normalised=None, pictures="*.bmp", labels=None,
        label_columns=None, max_pixels=MAX_PIXELS, client=None, html=None, html_thumb=240,
        settings=None, timings=False):
    """Runs trellon-cli batch's work over a Dask cluster: the records equal trellon-cli batch's, in
    list order, and the files asked for are written as the command writes them.

    Parameters
    ----------
    folder : str, bytes or os.PathLike
        The pictures' folder, at the same path on every worker.
    scheduler : str or cluster, optional
        A scheduler's address or a cluster object (a LocalCluster); None (and no client) starts a
        LocalCluster of `workers` processes for this run alone, whose processes do not run the
        calling script again (so a script that calls run() outside
        `if __name__ == "__main__":` works; one that starts its own LocalCluster needs it).
    workers : int, optional
        The processes of that LocalCluster (default one per core).
    output : str, bytes or os.PathLike, optional
        As trellon-cli batch --output (None: $TRELLON_OUTPUT_DIR, else ./trellon-output).
    csv : str, bytes or os.PathLike, optional
        As trellon-cli batch --csv.
    progress : callable or progress bar, optional
        None, progress(done, total) (pictures done so far, called on this thread), or a progress
        bar with update(n) such as tqdm's.
    method : {'edges', 'texture', 'fused', 'surface'}, optional
        One of trellon.METHODS, as trellon-cli batch --method.
    json, plot, plot_normalised : str, bytes or os.PathLike, optional
        As trellon-cli batch's --json, --plot and --plot-normalised.
    pictures, labels, label_columns : optional
        As trellon-cli batch's --pictures, --labels and --label-columns; the labels are read (and
        refused) here, before any task runs.
    max_pixels : int, optional
        As trellon-cli batch --max-pixels: larger pictures are named and left out.
    client : dask.distributed.Client, optional
        A client to run on (a notebook's own); it is left open.
    html, html_thumb : optional
        As trellon-cli batch's --html and --html-thumb; the page's thumbnails are read from
        `folder`.
    settings : mapping of str to number, optional
        The methods' settings to change, as trellon.Estimator takes them (trellon-cli batch
        --set); checked here, before any cluster starts.
    timings : bool, optional
        As trellon-cli batch --timings: the records, and the CSV and JSON files, end with a field
        STAGE_ms for each stage of the method.

    Returns
    -------
    outcome : BatchOutcome
        (records, summary). Nothing is printed: each unreadable picture, loosely read ground
        truth and file that could not be written gives a RuntimeWarning naming it, and the
        summary holds the rest.

    Raises
    ------
    FileNotFoundError
        A folder that cannot be listed.
    ConnectionError
        A scheduler that cannot be reached.
    ValueError
        An unknown method, a refused pattern, refused labels or a setting outside its allowed
        values.
    TypeError
        Settings that are no mapping of names to numbers, an unknown setting's name, or timings
        that is not True or False.
    BlockingIOError
        Another run (a batch, a report) writes into the output folder (before any cluster
        starts).
    KeyboardInterrupt
        Ctrl-C, which cancels the batch's tasks on the cluster.

    Examples
    --------
    >>> import cv2, numpy as np, os, trellon.dask_batch
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> os.makedirs("walk", exist_ok=True)
    >>> _ = cv2.imwrite(os.path.join("walk", "walk.bmp"), picture)
    >>> from dask.distributed import Client, LocalCluster
    >>> with LocalCluster(n_workers=1, processes=False) as cluster, Client(cluster) as client:
    ...     records, summary = trellon.dask_batch.run("walk", client=client, output="out")
    >>> [(r["name"], r["x"], r["y"]) for r in records], summary["status"]
    ([('walk.bmp', 321, 179)], 0)
    """
    import warnings

    try:
        outcome, messages = _batch(folder, scheduler, workers, output, csv, progress, method, json,
                                   plot, plot_normalised, client, html, html_thumb, pictures,
                                   labels, label_columns, max_pixels, settings, timings)
    except _Refused as refused:
        raise refused.raised(str(refused)) from None
    except KeyboardInterrupt:
        raise KeyboardInterrupt("the Dask batch was stopped; its tasks are cancelled") from None
    for message, own in messages:
        if (own and not message.startswith("pictures: ")) or message.startswith("cannot "):
            warnings.warn(message, RuntimeWarning, stacklevel=2)
    return outcome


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
    """The command line /usr/bin/python3 -m trellon.dask_batch (see the module's help).

    Parameters
    ----------
    argv : list of str, optional
        The arguments (None: sys.argv[1:]).

    Returns
    -------
    status : int
        trellon-cli batch's exit status for the same run: 0 done, 1 a refused argument or run,
        130 after Ctrl-C. Every failure is reported on standard error and by the status.

    Examples
    --------
    >>> import cv2, numpy as np, os, trellon.dask_batch
    >>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
    >>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
    >>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
    >>> os.makedirs("walk", exist_ok=True)
    >>> _ = cv2.imwrite(os.path.join("walk", "walk.bmp"), picture)
    >>> from dask.distributed import LocalCluster
    >>> with LocalCluster(n_workers=1, processes=False) as cluster:
    ...     status = trellon.dask_batch.main(["walk", "--scheduler", cluster.scheduler_address,
    ...                                       "--output", "out"])
    No picture had a ground truth to score against.
    >>> status
    0
    """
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
    parser.add_argument("--timings", action="store_true",
                        help="add each estimate's stage times to the --csv and --json records, as "
                        "trellon-cli batch --timings does")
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
    parser.add_argument("--html", type=_non_empty, metavar="FILE",
                        help="write the batch's page, as trellon-cli batch --html writes it")
    parser.add_argument("--html-thumb", type=int, default=240, metavar="PX",
                        help="the page's thumbnails at most PX wide (default 240)")
    parser.add_argument("--set", action="append", default=[], metavar="NAME=VALUE",
                        help="change one of the methods' settings, repeatable, as trellon-cli "
                        "batch --set (trellon-cli settings lists them)")
    try:
        args = parser.parse_args(argv)
    except SystemExit as exit_:
        # argparse's usage errors end with 2; the command line's end with 1.
        return 1 if exit_.code else 0
    if args.scheduler is not None and args.workers is not None:
        _error("trellon.dask_batch: --workers sizes a LocalCluster; it does not go with --scheduler")
        return 1
    if args.timings and args.csv is None and args.json is None:
        _error("trellon.dask_batch: --timings needs --csv or --json, the records it adds to")
        return 1
    try:
        settings = _trellon._settings_of_text(args.set)
    except ValueError as refused:
        _error(f"trellon.dask_batch: --set: {refused}")
        return 1
    try:
        outcome, messages = _batch(args.folder, args.scheduler, args.workers, args.output,
                                   args.csv, None, args.method, args.json, args.plot,
                                   args.plot_normalised, None, args.html, args.html_thumb,
                                   args.pictures, args.labels, args.label_columns,
                                   args.max_pixels, settings, args.timings)
    except _Refused as refused:
        _error(f"trellon.dask_batch: {refused}")
        return refused.status
    except ValueError as problem:  # an --html-thumb out of range
        _error(f"trellon.dask_batch: {problem}")
        return 1
    except KeyboardInterrupt:
        _error("trellon.dask_batch: interrupted; the batch's tasks are cancelled")
        # What Dask says while a cluster stopped in the middle shuts down (at exit, when the
        # Ctrl-C came while it started) is its internals' business, not the user's.
        import logging

        logging.disable(logging.CRITICAL)
        sys.stderr = open(os.devnull, "w")
        return 130
    for message, own in messages:
        _error(("trellon.dask_batch: " if own else "") + message)
    print(outcome.summary["mean"], flush=True)
    return outcome.summary["status"]


if __name__ == "__main__":
    sys.exit(main())
