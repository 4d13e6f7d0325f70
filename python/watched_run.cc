/*
 * Runs work on a second thread while the calling thread relays its progress to Python and polls
 * for signals. Both share a count and a finished flag under one mutex, and the caller waits on
 * them with the GIL released. The worker refers to this call's locals, so it is joined before the
 * outcome is returned or thrown.
 */
#include "python/watched_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace trellon::python {

void RunWatched(size_t total, const py::object& progress, const WatchedWork& work) {
  std::mutex mutex;
  std::condition_variable changed;
  size_t done = 0;
  bool finished = false;
  std::atomic<bool> stop{false};
  std::exception_ptr thrown;
  auto onDone = [&](size_t doneNow) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Counts may arrive out of order: 5 followed by 4 leaves 5.
      done = std::max(done, doneNow);
    }
    changed.notify_one();
  };
  std::thread worker([&] {
    try {
      work(onDone, &stop);
    } catch (...) {
      thrown = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished = true;
    }
    changed.notify_one();
  });
  size_t reported = 0;
  std::unique_ptr<py::error_already_set> raised;
  auto joinWorker = [&] {
    // The work may need the GIL to finish, so joining while holding it could deadlock.
    py::gil_scoped_release released;
    worker.join();
  };
  try {
    for (bool over = false; !over;) {
      size_t doneNow = 0;
      {
        py::gil_scoped_release released;
        // Declared after the GIL release, so the mutex is unlocked before the GIL is taken back.
        std::unique_lock<std::mutex> lock(mutex);
        // Once stopping, only the end is waited for.
        changed.wait_for(lock, std::chrono::milliseconds(kStopPollMilliseconds),
                         [&] { return finished || (!raised && done > reported); });
        doneNow = done;
        over = finished;
      }
      if (raised) continue;
      // With reported at 2 and doneNow at 5, the callback gets 3, 4 and 5.
      while (reported < doneNow && !raised) {
        ++reported;
        if (progress.is_none()) continue;
        try {
          progress(reported, total);
        } catch (py::error_already_set& e) {
          raised = std::make_unique<py::error_already_set>(std::move(e));
        }
      }
      if (!raised && PyErr_CheckSignals() != 0) {
        raised = std::make_unique<py::error_already_set>();
      }
      if (raised) stop = true;
    }
  } catch (...) {
    stop = true;
    joinWorker();
    throw;
  }
  joinWorker();
  if (raised) throw *raised;
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace trellon::python
