// Long calls from Python that Ctrl-C can stop: the GIL is released while they run on their own
// threads, and the calling thread comes back now and then to let Python run its signal handlers
// and, for a batch, to call the progress callback in order.
#ifndef TRELLON_PYTHON_WATCHED_RUN_H_
#define TRELLON_PYTHON_WATCHED_RUN_H_

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include "python/arguments.h"
#include "python/bridge.h"

namespace trellon::python {

namespace py = pybind11;

// Watches for Ctrl-C while a long call runs without the GIL: every check takes the GIL and lets
// Python run its signal handlers. The exception a handler raised (KeyboardInterrupt) is kept and
// raised once the call has been abandoned. Only the main thread sees signals; elsewhere a check
// never stops anything.
class SignalWatch {
 public:
  StopRequested Check() {
    return [this] {
      py::gil_scoped_acquire acquired;
      if (PyErr_CheckSignals() == 0) return false;
      raised_ = std::make_unique<py::error_already_set>();
      return true;
    };
  }
  // With the GIL held.
  [[noreturn]] void RaiseKept() {
    if (raised_) throw *raised_;
    Raise(PyExc_KeyboardInterrupt, "");
  }

 private:
  std::unique_ptr<py::error_already_set> raised_;
};

// Runs `work(onDone, stop)` on a thread of its own while this thread, taking the GIL between
// waits, calls progress(done, total) once for each input in order (done rising by one, the last
// equal to the total) and watches for Ctrl-C. An exception from progress, or KeyboardInterrupt,
// sets `stop`: the work's workers finish the input in hand and take no other, and the exception
// is raised once they have. Holds the GIL on entry and exit.
using WatchedWork =
    std::function<void(const std::function<void(size_t)>& onDone, const std::atomic<bool>* stop)>;
void RunWatched(size_t total, const py::object& progress, const WatchedWork& work);

}  // namespace trellon::python

#endif  // TRELLON_PYTHON_WATCHED_RUN_H_
