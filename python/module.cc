// The extension module trellon._trellon: NumPy arrays and Python objects in, the bridge's calls,
// Python results and exceptions out. Argument checks live in arguments.h, stoppable long calls in
// watched_run.h; the C++ side is reached only through python/bridge.h.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "evaluation/batch_summary.h"
#include "evaluation/distance_report.h"
#include "evaluation/normalised_error.h"
#include "python/arguments.h"
#include "python/bridge.h"
#include "python/line_segments.h"
#include "python/records.h"
#include "python/watched_run.h"

namespace py = pybind11;

namespace trellon::python {
namespace {

// trellon.Estimate, the named tuple of trellon/_results.py; kept for the life of the process.
py::handle EstimateType() {
  // release() gives up ownership of the reference on purpose. A static py::object would drop it in
  // a destructor at process exit, when the interpreter may already be gone; the bare handle has no
  // such destructor.
  static const py::handle type =
      py::object(py::module_::import("trellon._results").attr("Estimate")).release();
  return type;
}

// {stage name: milliseconds}, in the stages' order (a dict keeps it).
py::dict TimingsDict(const StageTimes& stages) {
  py::dict timings;
  for (const StageTime& stage : stages) timings[py::str(stage.name)] = stage.ms;
  return timings;
}

// A picture that rules out an estimate says why, as a RuntimeWarning (shown once per place in the
// caller's code, as warnings are).
py::object EstimateObject(const Estimate& e) {
  if (!e.unusable.empty()) Warn(e.unusable);
  return EstimateType().attr("of")(e.x, e.y, static_cast<double>(e.score), e.found, e.ms, e.method,
                                   e.source, TimingsDict(e.stages));
}

// trellon.PathEstimate: an Estimate that names its input, as estimate_many returns them.
py::object PathEstimateObject(const Estimate& e, const py::object& path) {
  static const py::handle type =
      py::object(py::module_::import("trellon._results").attr("PathEstimate")).release();
  // EstimateObject runs first, so a picture with an `unusable` reason gives its warning here too,
  // just as in a single estimate.
  return type.attr("of")(EstimateObject(e), path);
}

// The pipeline's console lines through Python's sys.stderr, which a notebook shows (the process's
// own standard error is the notebook server's terminal).
void PrintMessages(EstimatorCore* core) {
  // The messages are taken out of the core before the stream is looked at, so they are dropped,
  // not kept for the next call, when there is nowhere to write them.
  const std::string text = core->TakeMessages();
  if (text.empty()) return;
  const py::object stderr = py::module_::import("sys").attr("stderr");
  // Python sets sys.stderr to None in a process without a console, and None has no write method.
  // The stream is looked up at each call, so a replacement made by the caller is honoured. Both
  // need the GIL, so this function is called outside the released blocks.
  if (!stderr.is_none()) stderr.attr("write")(text);
}

// Declared ahead of its definition because PyEstimator::EstimateMany lists a folder through it,
// which gives both entry points the same errors, hint and order.
std::vector<std::string> PictureNames(const py::object& folder, const std::string& pictures);

// An Estimator refuses a second thread instead of sharing its pipeline, whose images change
// during a run.
class PyEstimator {
 public:
  // The arguments are checked before core_ is built, so a refused one raises without the cost of a
  // pipeline. method_, threads_ and options_ are kept because EstimateMany builds its further
  // workers from them later and Repr shows them.
  PyEstimator(const std::string& method, const py::object& inspectDir, int threads,
              const py::object& maxPixels, const py::object& settings)
      : method_(method), threads_(threads), maxPixels_(MaxPixelsArgument(maxPixels)) {
    CheckMethod(method);
    options_ = SettingsArgument(settings);
    if (threads < 0)
      throw py::value_error("threads must be 0 (automatic) or more, not " +
                            std::to_string(threads));
    if (!inspectDir.is_none()) {
      inspectDir_ = PathArgument(inspectDir, "inspect_dir");
      // A folder that cannot be written to is reported as a warning, not an error. inspectDir_
      // keeps its value all the same, so the property and the repr go on showing the folder as
      // given.
      const std::string problem = InspectionFolderProblem(inspectDir_);
      if (!problem.empty()) {
        const std::string text = "cannot write inspection bitmaps into " + ShownName(inspectDir_) +
                                 ": " + problem + "; going on without them";
        // PyErr_WarnEx returns non-zero when a warnings filter turns the warning into an
        // exception. That exception is then already set in the interpreter and has to be thrown on
        // as error_already_set; going on would run Python code with an error pending.
        if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) != 0) {
          throw py::error_already_set();
        }
      }
    }
    // Built last, from checked values. This core is the pipeline of the single estimates and also
    // the first worker of EstimateMany.
    core_ = std::make_unique<EstimatorCore>(method_, inspectDir_, threads_, maxPixels_, options_);
  }

  // The array is checked and viewed with the GIL held, the estimate runs without it, and the
  // result is turned into Python objects with it again. A bad array is refused before Claim(), so
  // it leaves lastWasMany_ as it was.
  py::object EstimateArray(const py::object& image, const std::string& channels) {
    const bool rgb = RgbChannels(channels);
    // Keeps a reference to the array behind `picture`, whose pixels may be that array's own
    // memory. It has to live until the run is over: while the GIL is released, other Python
    // threads may drop their references to the image.
    py::array kept;
    const cv::Mat picture = PictureMat(image, &kept);
    std::unique_lock<std::mutex> lock = Claim();
    lastWasMany_ = false;
    // Declared outside the try block because the handler for Interrupted still needs it to raise
    // the exception it kept.
    SignalWatch watch;
    try {
      Estimate estimate;
      {
        // The inner block ends the release before PrintMessages and EstimateObject, which touch
        // Python objects. When Run throws, unwinding takes the GIL back as well, so the handlers
        // below may raise Python exceptions.
        py::gil_scoped_release released;
        // AsBgrIn is called inside the released block, so reordering or converting a large picture
        // does not hold up other Python threads either.
        estimate = core_->Run(AsBgrIn(picture, rgb), watch.Check());
      }
      PrintMessages(core_.get());
      return EstimateObject(estimate);
    } catch (const UnreadablePicture& e) {
      RaiseUnreadable(e);
    } catch (const Interrupted&) {
      // Interrupted only unwinds the C++ side; the Python exception itself is raised here. Neither
      // this call nor RaiseUnreadable may return, since no return value follows the handlers.
      watch.RaiseKept();
    }
  }

  // Takes the same route as EstimateArray, but the core reads the file itself, so decoding also
  // happens without the GIL and under the same signal check. No Python memory has to be kept alive
  // here, because the path is already a C++ string.
  py::object EstimateFile(const py::object& path) {
    const std::string file = PathArgument(path, "path");
    std::unique_lock<std::mutex> lock = Claim();
    lastWasMany_ = false;
    SignalWatch watch;
    try {
      Estimate estimate;
      {
        py::gil_scoped_release released;
        estimate = core_->RunFile(file, watch.Check());
      }
      PrintMessages(core_.get());
      return EstimateObject(estimate);
    } catch (const UnreadablePicture& e) {
      RaiseUnreadable(e);
    } catch (const Interrupted&) {
      watch.RaiseKept();
    }
  }

  // One picture of a batch folder: the record's fields, or None and the reason.
  // `labels`: None for the .txt beside the picture, or {name: (x, y)}.
  py::object RecordInFolder(const py::object& folder, const py::object& name,
                            const py::object& labels, bool timings);

  py::list EstimateMany(const py::object& items, const py::object& jobs,
                        const std::string& channels, const py::object& progress,
                        const std::string& pictures);
  py::dict EvidenceOf() const;

  // Method and inspection folder are shown in every repr, threads and settings only when they
  // differ from the defaults. Estimator("edges", threads=1) gives Estimator(method='edges',
  // inspect_dir=None, threads=1), and with threads 0 the last part is left out.
  std::string Repr() const {
    std::string text = "Estimator(method='" + method_ + "'";
    text += inspectDir_.empty()
                ? ", inspect_dir=None"
                : ", inspect_dir=" + py::repr(PathObject(inspectDir_)).cast<std::string>();
    if (threads_ != 0) text += ", threads=" + std::to_string(threads_);
    const py::dict changed = SettingsObject(options_);
    if (!changed.empty()) text += ", settings=" + py::repr(changed).cast<std::string>();
    return text + ")";
  }
  py::dict settings() const { return SettingsObject(options_); }
  const std::string& method() const { return method_; }
  py::object inspectDir() const {
    return inspectDir_.empty() ? py::none() : py::object(PathObject(inspectDir_));
  }

 private:
  // Tries the lock instead of waiting for it. The caller holds the GIL here, and the thread that
  // is estimating needs the GIL back to finish, so a blocking lock would leave both waiting for
  // each other. The returned lock has to stay in a local variable until the call is over; a
  // discarded one would unlock at once.
  std::unique_lock<std::mutex> Claim() {
    std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
    if (!lock.owns_lock()) {
      Raise(PyExc_RuntimeError,
            "this Estimator is already estimating in another thread; give each thread its own "
            "Estimator");
    }
    return lock;
  }

  // As the caller gave it, once CheckMethod has passed it; EvidenceOf and Repr hand it back
  // unchanged.
  std::string method_;
  // Empty means no inspection folder. A folder here also holds EstimateMany to one worker.
  std::string inspectDir_;
  int threads_;
  int64_t maxPixels_;
  MethodOptions options_;
  // Its images are reused from run to run, so the estimating methods take Claim() before they run
  // it.
  std::unique_ptr<EstimatorCore> core_;
  // The other workers of estimate_many, made when first needed and kept.
  std::vector<std::unique_ptr<EstimatorCore>> helpers_;
  bool lastWasMany_ = false;  // the latest call was estimate_many, which keeps no evidence
  // Taken through Claim() for the length of an estimating call. It covers the runs of core_, the
  // growth of helpers_ and the writes to lastWasMany_.
  std::mutex busy_;
};

// Everything is converted from Python to C++ values first, because the run itself has no GIL. A
// label that is not a pair of numbers therefore fails before the Estimator is claimed.
py::object PyEstimator::RecordInFolder(const py::object& folderObject, const py::object& nameObject,
                                       const py::object& labels, bool timings) {
  const std::string folder = PathArgument(folderObject, "folder");
  const std::string name = PathArgument(nameObject, "name");
  LabelMap given;
  if (!labels.is_none()) {
    for (const auto& [key, point] : labels.cast<py::dict>()) {
      const auto xy = point.cast<std::pair<double, double>>();
      // Iterating a dict gives borrowed handles; reinterpret_borrow adds a reference for as long
      // as PathArgument works on the key. The names go through the same conversion as `name`, so
      // both are compared as the same bytes.
      given[PathArgument(py::reinterpret_borrow<py::object>(key), "a label's name")] =
          LabelPoint{xy.first, xy.second};
    }
  }
  std::unique_lock<std::mutex> lock = Claim();
  std::string reason;
  std::optional<Record> record;
  {
    py::gil_scoped_release released;
    // A null pointer stands for labels=None. An empty dict still passes the map, with no entries,
    // so the core can tell the two apart.
    record =
        core_->RunInFolder(folder, name, &reason, labels.is_none() ? nullptr : &given, timings);
  }
  PrintMessages(core_.get());
  // A picture without a record is an ordinary result here, not an exception: the caller gets
  // (None, reason) and can go on with the rest of its folder.
  if (!record) return py::make_tuple(py::none(), reason);
  return py::make_tuple(RecordDict(*record), py::none());
}

// Works in four steps: turn each input into a ManyInput with the GIL held, gather as many cores as
// there are workers, run them without holding up signals or progress, then sort the failures from
// the estimates. inputs, names and results share one index throughout, which is what keeps the
// output in input order.
py::list PyEstimator::EstimateMany(const py::object& items, const py::object& jobs,
                                   const std::string& channels, const py::object& progress,
                                   const std::string& pictures) {
  // A path is a folder of pictures; one file's would be taken for a folder by mistake.
  std::error_code error;
  // The overload with an error code does not throw. A missing path counts as no regular file and
  // goes on to PictureNames, which raises the FileNotFoundError.
  if (IsPathLike(items) &&
      std::filesystem::is_regular_file(PathArgument(items, "images_or_paths"), error)) {
    Raise(PyExc_TypeError,
          "estimate_many() takes a folder or a list of pictures and paths, not one file's " +
              TypeName(items) + "; for one file use estimate_file(path)");
  }
  const bool rgb = RgbChannels(channels);
  int workers = JobsArgument(jobs);
  const py::object report = ProgressArgument(progress);
  // Arrays are checked and converted here, with the GIL; `kept` holds their memory meanwhile.
  std::vector<ManyInput> inputs;
  // The vector may grow while earlier pictures already point into their arrays. That is harmless,
  // because growing moves only the py::array handles and the pixel memory they refer to stays
  // where it is.
  std::vector<py::array> kept;
  std::vector<py::object> names;  // each input's path as given, None for an array
  if (IsPathLike(items)) {
    // A folder: its pictures in list order.
    const std::string folder = PathArgument(items, "images_or_paths");
    for (const std::string& name : PictureNames(items, pictures)) {
      // Joined with the folder, since PictureNames gives bare file names. The same full path goes
      // into `names`, so an estimate's path opens its file from the current directory.
      inputs.push_back({cv::Mat(), (std::filesystem::path(folder) / name).string()});
      names.push_back(PathObject(inputs.back().path));
    }
  } else if (!py::isinstance<py::iterable>(items)) {
    Raise(
        PyExc_TypeError,
        "images_or_paths must be a folder or a list of pictures and paths, not " + TypeName(items));
  }
  // For a folder the inputs are already filled, so the loop gets an empty list. Any other argument
  // is walked once, which means a generator works as well.
  const py::iterable sequence =
      IsPathLike(items) ? py::iterable(py::list()) : items.cast<py::iterable>();
  for (const py::handle item : sequence) {
    ManyInput input;
    if (IsPathLike(item)) {
      input.path = PathArgument(py::reinterpret_borrow<py::object>(item), "path");
      // os.fspath keeps str as str and bytes as bytes and turns a pathlib.Path into its str, so
      // the result names its input in plain form.
      names.push_back(py::module_::import("os").attr("fspath")(item));
    } else {
      names.push_back(py::none());
      // The slot is made first so that PictureMat can store its reference in place; kept.back() is
      // used before the next item can move it.
      kept.emplace_back();
      input.bgr = AsBgrIn(PictureMat(py::reinterpret_borrow<py::object>(item), &kept.back()), rgb);
    }
    inputs.push_back(std::move(input));
  }
  // Claimed only after the inputs have been converted. Iterating them runs the caller's Python
  // code, which may even use this same Estimator; with the lock already held that call would be
  // refused.
  std::unique_lock<std::mutex> lock = Claim();
  // The inspection bitmaps are one picture's at a time: one worker, this Estimator's own.
  if (!inspectDir_.empty()) workers = 1;
  // No more workers than pictures, but at least one even for an empty list, since core_ is in the
  // list of cores in any case. With jobs at 8 and 3 pictures there are 3 workers; with no pictures
  // there is 1.
  workers = std::max(1, std::min<int>(workers, static_cast<int>(inputs.size())));
  // Counts core_ as one worker. With 4 wanted and 1 helper kept from an earlier call, the loop
  // adds 2 and stops at 3 helpers. Extra helpers from a larger call stay in the vector unused.
  while (static_cast<int>(helpers_.size()) + 1 < workers) {
    helpers_.push_back(std::make_unique<EstimatorCore>(method_, "", 0, maxPixels_, options_));
  }
  std::vector<EstimatorCore*> cores{core_.get()};
  // Worker 0 is core_, so worker w is helper w - 1. Plain pointers are enough because helpers_
  // does not change again during this call, and the lock keeps other calls from adding to it.
  for (int w = 1; w < workers; ++w) cores.push_back(helpers_[w - 1].get());
  core_->Forget();
  // Set before the run, so evidence() can explain itself by this call even when the run ends in an
  // exception.
  lastWasMany_ = true;
  std::vector<ManyResult> results;
  // The lambda takes its variables by reference, so inputs, kept and cores have to outlive the
  // run; they do, as locals of this method. The callback and the stop flag come from RunWatched
  // and are passed straight on to the workers.
  RunWatched(inputs.size(), report, [&](const auto& onDone, const std::atomic<bool>* stop) {
    // Written with its full namespace because, inside this class, the bare name EstimateMany finds
    // the member function and not the bridge's.
    results = trellon::python::EstimateMany(cores, inputs, onDone, stop);
  });
  core_->Forget();
  PrintMessages(core_.get());
  // A picture too large, or one that ran out of memory, is that picture's alone: None in its place
  // and a warning naming it, the others' estimates kept. Any other failure raises.
  auto ownFailure = [](const ManyResult& result) {
    return result.unreadable && (result.unreadable->kind == UnreadablePicture::kTooLarge ||
                                 result.unreadable->kind == UnreadablePicture::kOutOfMemory);
  };
  // A separate pass before anything is built: a failure that raises must win over the warnings. If
  // picture 0 is too large and picture 1 is missing, the missing file's exception comes out and no
  // warning for picture 0 is given. Going through in index order makes it the first failure of the
  // input, not the first in time.
  for (const ManyResult& result : results) {
    if (result.unreadable && !ownFailure(result)) RaiseUnreadable(*result.unreadable);
    if (!result.error.empty()) Raise(PyExc_RuntimeError, result.error);
  }
  py::list estimates;
  for (size_t i = 0; i < results.size(); ++i) {
    if (ownFailure(results[i])) {
      // An array has no path to be named by, so its position is put in front, counted from 0: the
      // second input gives "picture 1 of estimate_many: ". For a file the exception's own text is
      // used as it is.
      const std::string what = inputs[i].path.empty()
                                   ? "picture " + std::to_string(i) + " of estimate_many: "
                                   : std::string();
      Warn(what + results[i].unreadable->what());
      estimates.append(py::none());
    } else {
      // The estimate may be dereferenced here because the pass above has raised for the other
      // failures and ownFailure has taken out the rest.
      estimates.append(PathEstimateObject(*results[i].estimate, names[i]));
    }
  }
  return estimates;
}

// Copies a block of values lying row after row into a new NumPy array, so the result does not
// depend on the core's buffers, which the next estimate overwrites. The source must hold rows *
// columns adjacent values; it may be null only when that product is 0.
template <typename T>
py::array_t<T> Rows(const T* values, size_t rows, size_t columns) {
  py::array_t<T> array({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
  std::copy(values, values + rows * columns, array.mutable_data());
  return array;
}

// Turns the core's latest evidence into a dict whose keys depend on the parts that ran: 'fused'
// can fill both blocks below, while a method with neither part leaves just "method".
py::dict PyEstimator::EvidenceOf() const {
  const Evidence e = core_->LastEvidence();
  // Has to come before the general check, since `any` is false in both cases and only lastWasMany_
  // tells which message fits.
  if (!e.any && lastWasMany_) {
    Raise(PyExc_RuntimeError,
          "no evidence: evidence() describes one picture, and the latest call was estimate_many(), "
          "whose pictures are spread over several workers; estimate() or estimate_file() the "
          "picture whose evidence you want");
  }
  if (!e.any) {
    Raise(PyExc_RuntimeError,
          "no evidence yet: evidence() describes the latest estimate() or estimate_file() of this "
          "Estimator");
  }
  py::dict d;
  d["method"] = method_;
  if (e.edges) {
    // Flattened to x, y, x, y before the copy: the points (3, 4) and (5, 6) become 3, 4, 5, 6,
    // which Rows shapes into two rows of two.
    std::vector<int32_t> pixels;
    for (const cv::Point& p : e.longLinePixels) {
      pixels.push_back(p.x);
      pixels.push_back(p.y);
    }
    d["long_line_pixels"] = Rows(pixels.data(), e.longLinePixels.size(), 2);
    // All lines are copied from the address of the first, so this relies on each one being four
    // floats with no gap to the next. An empty vector has no first element to take the address of,
    // hence the null pointer with 0 rows.
    d["lines"] = Rows(e.lines.empty() ? nullptr : e.lines[0].data(), e.lines.size(), 4);
  }
  if (e.texture) {
    const cv::Mat& scores = e.textureScores;
    // One straight copy of rows * cols floats, which relies on the score matrix being continuous,
    // without padding at the row ends.
    d["texture_scores"] = Rows(scores.ptr<float>(), scores.rows, scores.cols);
    // Rows builds two-dimensional arrays only, so the grid is made as one row and flattened: 40
    // columns go from (1, 40) to (40,).
    d["texture_x"] = Rows(e.gridX.data(), 1, e.gridX.size()).attr("reshape")(-1);
    d["texture_y"] = Rows(e.gridY.data(), 1, e.gridY.size()).attr("reshape")(-1);
  }
  return d;
}

// Held as a released handle for the same reason as in EstimateType: no static destructor may touch
// it after the interpreter has ended.
py::handle FrameEstimateType() {
  static const py::handle type =
      py::object(py::module_::import("trellon._results").attr("FrameEstimate")).release();
  return type;
}

// Fields without a meaning for this frame become None instead of a number that looks real. The
// order of the arguments is that of FrameEstimate.of in trellon/_results.py, so the two have to
// change together.
py::object FrameEstimateObject(const FrameEstimate& frame, bool smoothed) {
  const Estimate& e = frame.estimate;
  // RowOf fills the source point only when a point was found, so reading it in the other case
  // would pass on whatever the row started with.
  const py::object source_x = e.found ? py::object(py::float_(frame.sourceX)) : py::none();
  const py::object source_y = e.found ? py::object(py::float_(frame.sourceY)) : py::none();
  // The raw point is given only with smoothing on, where it can differ from x and y. This goes by
  // the caller's setting, not by comparing the points, so the field does not come and go from
  // frame to frame.
  const py::object raw_x = smoothed ? py::object(py::int_(frame.raw.first)) : py::none();
  const py::object raw_y = smoothed ? py::object(py::int_(frame.raw.second)) : py::none();
  return FrameEstimateType().attr("of")(frame.frame, e.x, e.y, static_cast<double>(e.score),
                                        e.found, e.ms, source_x, source_y, raw_x, raw_y, e.method,
                                        e.source, TimingsDict(e.stages));
}

// None, or a window of 1 to MaxSmoothFrames() frames.
int SmoothArgument(const py::object& smooth) {
  // 0 stands for no smoothing, both for the `smoothed_` flags and for SetSmoothing. A caller's own
  // 0 is refused below, so it cannot be mistaken for None.
  if (smooth.is_none()) return 0;
  // In Python bool is a subclass of int, so without the second test smooth=True would be taken as
  // a window of one frame.
  const bool whole = py::isinstance<py::int_>(smooth) && !py::isinstance<py::bool_>(smooth);
  // The type is tested first, so the casts run only on a real int. They use the wider long long,
  // which lets a number beyond int, such as 3000000000, reach the range check and get its message.
  if (!whole || smooth.cast<long long>() < 1 || smooth.cast<long long>() > MaxSmoothFrames()) {
    Raise(PyExc_ValueError, "smooth must be None or a whole number of frames from 1 to " +
                                std::to_string(MaxSmoothFrames()) + ", as video --smooth takes");
  }
  return smooth.cast<int>();
}

// The frames of one video, one FrameEstimate at a time.
class PyVideoFrames {
 public:
  // All arguments are checked before the file is opened, so a wrong setting is reported even when
  // the file is missing too.
  PyVideoFrames(const py::object& path, const std::string& method, const py::object& maxPixels,
                const py::object& smooth, const py::object& settings) {
    CheckMethod(method);
    const MethodOptions options = SettingsArgument(settings);
    const int frames = SmoothArgument(smooth);
    smoothed_ = frames > 0;
    const std::string file = PathArgument(path, "path");
    const int64_t limit = MaxPixelsArgument(maxPixels);
    try {
      // Opening a file can be slow, so it happens without the GIL. The release lies inside the try
      // block: by the time the handler runs, it has been undone, and raising a Python exception is
      // allowed.
      py::gil_scoped_release released;
      frames_ = std::make_unique<VideoFrames>(file, method, limit, frames, options);
    } catch (const UnreadablePicture& e) {
      RaiseUnreadable(e);
    }
    path_ = file;
  }

  // Gives one frame per call, or StopIteration at the end. Warnings and errors about the video as
  // a whole wait for the end, since only then is it known how the reading stopped.
  py::object Next() {
    // As in Claim(), a second thread is refused and not made to wait, because it would be waiting
    // with the GIL that the first thread needs to return.
    std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
    if (!lock.owns_lock()) {
      Raise(PyExc_RuntimeError, "this video is already being read in another thread");
    }
    FrameEstimate frame;
    bool more = false;
    {
      py::gil_scoped_release released;
      more = frames_->Next(&frame);
    }
    if (more) return FrameEstimateObject(frame, smoothed_);
    if (!ended_) {
      // Set before the messages go out, so that an exception raised below is not repeated: a
      // further call to next() then goes straight to StopIteration.
      ended_ = true;
      for (const std::string& message : frames_->EndMessages()) Warn(message);
      // A file that opened but gave no frame is an error, not an empty video. It is raised after
      // the messages, which may tell the reason. One estimated frame is enough to end normally.
      if (frames_->FramesDone() == 0) {
        Raise(PyExc_ValueError, "no frame could be read from " + ShownName(path_));
      }
    }
    // pybind11 turns this into Python's StopIteration, which ends a for loop.
    throw py::stop_iteration();
  }

  // The frames the container announces, for a progress bar; TypeError when it says none.
  py::ssize_t Length() const {
    const long frames = frames_->AnnouncedFrames();
    // The exception type matters. list() asks for a length before it iterates and ignores a
    // TypeError from __len__, so it still works on a file without a count; another exception type
    // would reach the caller. The count is only what the container announces, so fewer or more
    // frames may follow.
    if (frames <= 0) {
      Raise(PyExc_TypeError, "the video file " + path_ + " does not say how many frames it holds");
    }
    return frames;
  }

 private:
  std::string path_;
  std::unique_ptr<VideoFrames> frames_;
  // Remembers whether a window was asked for; each frame's raw point is shown or left as None by
  // it.
  bool smoothed_ = false;
  bool ended_ = false;
  std::mutex busy_;
};

// Frames handed over one at a time, through the same frame run.
class PyFrameStream {
 public:
  // Needs no file, so nothing here is slow enough to release the GIL for. The method is checked
  // before FrameStream parses the name, which takes it for granted that the name is known.
  PyFrameStream(const std::string& method, const py::object& smooth, const py::object& settings) {
    CheckMethod(method);
    const MethodOptions options = SettingsArgument(settings);
    const int frames = SmoothArgument(smooth);
    smoothed_ = frames > 0;
    stream_ = std::make_unique<FrameStream>(method, frames, options);
  }

  // Unlike PyEstimator::EstimateArray, it converts the picture to BGR before taking the lock and
  // with the GIL still held. Only the estimate itself runs without it.
  py::object Next(const py::object& image, const std::string& channels) {
    const bool rgb = RgbChannels(channels);
    // Must live to the end of the call, since `picture` may still point into the caller's array
    // during the estimate.
    py::array kept;
    const cv::Mat picture = AsBgrIn(PictureMat(image, &kept), rgb);
    std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
    if (!lock.owns_lock()) {
      Raise(PyExc_RuntimeError, "these frames are already being estimated in another thread");
    }
    FrameEstimate frame;
    std::string refused;
    bool done = false;
    {
      py::gil_scoped_release released;
      done = stream_->Next(picture, &frame, &refused);
    }
    // Raised before offered_ goes up, so the number in the message is the one the frame would have
    // had, counted from 0. After two accepted frames a bad one is "frame 2", and so is a second
    // bad one. That keeps the count in step with the numbers FrameStream gives its rows.
    if (!done) Raise(PyExc_ValueError, "frame " + std::to_string(offered_) + ": " + refused);
    ++offered_;
    return FrameEstimateObject(frame, smoothed_);
  }

 private:
  std::unique_ptr<FrameStream> stream_;
  int offered_ = 0;  // frames estimated so far
  bool smoothed_ = false;
  std::mutex busy_;
};

// Names as os.listdir gives them: a name that is not UTF-8 is a str of surrogate escapes, which
// opens the same file and which PathArgument (os.fsencode) turns back into the name's bytes.
py::list NameList(const std::vector<std::string>& names) {
  py::list list;
  for (const std::string& name : names) list.append(PathObject(name));
  return list;
}
// The way back from NameList: what Python holds as str, with or without surrogate escapes, becomes
// the bytes the C++ side opens files by. The order is kept.
std::vector<std::string> NamesOf(const py::iterable& names) {
  std::vector<std::string> bytes;
  for (const py::handle name : names) {
    bytes.push_back(PathArgument(py::reinterpret_borrow<py::object>(name), "a picture's name"));
  }
  return bytes;
}

std::vector<std::string> PictureNames(const py::object& folder, const std::string& pictures) {
  const std::string path = PathArgument(folder, "folder");
  namespace fs = std::filesystem;
  std::error_code error;
  // The form with an error code does not throw, so a missing folder can be told apart from a file
  // below and each gets its own Python exception.
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) Raise(PyExc_FileNotFoundError, "no such folder: " + ShownName(path));
  if (!fs::is_directory(status)) {
    Raise(PyExc_NotADirectoryError, "not a folder: " + ShownName(path));
  }
  std::string hint;
  std::vector<std::string> files;
  try {
    // The two handlers separate whose fault it is: std::invalid_argument is a pattern that was
    // refused and becomes ValueError, std::runtime_error a failure to list the folder and becomes
    // OSError. Neither type derives from the other, so their order does not matter.
    files = PictureFiles(path, pictures, &hint);
  } catch (const std::invalid_argument& e) {
    Raise(PyExc_ValueError, std::string("pictures: ") + e.what());
  } catch (const std::runtime_error& e) {
    Raise(PyExc_OSError, e.what());
  }
  // The hint is a warning only; the list, even an empty one, is still returned.
  if (!hint.empty()) Warn(hint);
  return files;
}

py::list PictureListOf(const py::object& folder, const std::string& pictures) {
  return NameList(PictureNames(folder, pictures));
}

// None and an empty str give the same result, so callers test for an empty string alone.
std::string OptionalText(const py::object& value, const char* what) {
  if (value.is_none()) return "";
  if (!py::isinstance<py::str>(value)) {
    Raise(PyExc_TypeError, std::string(what) + " must be a str, not " + TypeName(value));
  }
  return value.cast<std::string>();
}

// The labels of a batch, read before it starts; the loose ground truths warned of.
BatchLabels LabelsOf(const std::string& folder, const std::vector<std::string>& names,
                     const py::object& labels, const py::object& labelColumns) {
  const std::string file = labels.is_none() ? "" : PathArgument(labels, "labels");
  const std::string columns = OptionalText(labelColumns, "label_columns");
  // Columns describe a labels file, so without one they can only be a mistake. Refusing them keeps
  // a forgotten `labels` argument from quietly scoring against the .txt files.
  if (file.empty() && !columns.empty()) Raise(PyExc_ValueError, "label_columns needs labels");
  BatchLabels read;
  try {
    // Reading the labels may touch one file per picture, so it runs without the GIL. The release
    // ends with the try block, before the notes are given as warnings.
    py::gil_scoped_release released;
    read = FolderLabels(folder, names, file, columns);
  } catch (const std::invalid_argument& e) {
    Raise(PyExc_ValueError, e.what());
  }
  for (const std::string& note : read.notes) Warn(note);
  return read;
}

// Checks the arguments, lists the pictures and reads the labels before the first estimate, so a
// refused value costs no computing time. The records then come back in list order, whatever the
// number of workers.
py::list Batch(const py::object& folder, const py::object& jobs, const py::object& progress,
               const std::string& method, const std::string& pictures, const py::object& labels,
               const py::object& labelColumns, const py::object& maxPixels,
               const py::object& settings, const py::object& timingsFlag) {
  const std::string path = PathArgument(folder, "folder");
  const int workers = JobsArgument(jobs);
  const py::object report = ProgressArgument(progress);
  CheckMethod(method);
  const MethodOptions options = SettingsArgument(settings);
  const bool timings = FlagArgument(timingsFlag, "timings");
  const std::vector<std::string> names = PictureNames(folder, pictures);
  const int64_t limit = MaxPixelsArgument(maxPixels);
  // Has to stay alive through the run below, because RunBatch gets a pointer to its points and not
  // a copy made here.
  const BatchLabels read = LabelsOf(path, names, labels, labelColumns);
  BatchOutcome outcome;
  // The total for the progress report is the number of listed pictures, including ones that turn
  // out unreadable, so the count still reaches the total.
  RunWatched(names.size(), report, [&](const auto& onDone, const std::atomic<bool>* stop) {
    outcome =
        RunBatch(path, names, workers, method, onDone, stop, &read.points, limit, options, timings);
  });
  for (const std::string& message : outcome.messages) Warn(message);
  py::list records;
  for (const auto& record : outcome.records) {
    // An empty place is a picture that gave no record. It is left out, so the list can be shorter
    // than the folder's and its indices need not match those of `names`.
    if (record) records.append(RecordDict(*record));
  }
  return records;
}

// {name: (x, y)} and the notes, for the Dask batch's client to hand its tasks.
py::tuple FolderLabelsOf(const py::object& folder, const py::iterable& nameObjects,
                         const py::object& labels, const py::object& labelColumns) {
  // Reads the same labels as LabelsOf, but for names the caller already has, and returns the notes
  // instead of warning of them, which leaves it to the client when and where they are shown.
  const std::string path = PathArgument(folder, "folder");
  const std::vector<std::string> names = NamesOf(nameObjects);
  const std::string file = labels.is_none() ? "" : PathArgument(labels, "labels");
  const std::string columns = OptionalText(labelColumns, "label_columns");
  BatchLabels read;
  try {
    py::gil_scoped_release released;
    read = FolderLabels(path, names, file, columns);
  } catch (const std::invalid_argument& e) {
    Raise(PyExc_ValueError, e.what());
  }
  py::dict points;
  for (const auto& [name, point] : read.points)
    points[PathObject(name)] = py::make_tuple(point.x, point.y);
  return py::make_tuple(points, read.notes);
}

// (records, notes, unpredicted) of trellon.score.
py::tuple ScoreOf(const py::iterable& predictions, const py::object& labels,
                  const py::object& labelColumns, const py::object& pictures,
                  const std::string& name) {
  // The predictions are copied out of Python into a table first, so that scoring can run without
  // the GIL.
  const Table predicted = TableOfRecords(predictions);
  ScoreRequest request;
  request.method = name;
  request.picturesFolder = pictures.is_none() ? "" : PathArgument(pictures, "pictures");
  Table labelTable;
  // Labels come in three forms: a path is read as a file by the scorer, an iterable is taken as
  // records, and None leaves both fields of the request unset. The path test has to come first,
  // since a str is iterable as well.
  if (IsPathLike(labels)) {
    request.labelsFile = PathArgument(labels, "labels");
  } else if (!labels.is_none()) {
    labelTable = TableOfRecords(py::reinterpret_borrow<py::iterable>(labels));
    // The request holds only a pointer, so labelTable is declared outside this branch and lives
    // until scoring is done.
    request.labelsTable = &labelTable;
  }
  const std::string columns = OptionalText(labelColumns, "label_columns");
  ScoreResult result;
  try {
    py::gil_scoped_release released;
    result = ScorePredictions(predicted, request, columns);
  } catch (const std::invalid_argument& e) {
    Raise(PyExc_ValueError, e.what());
  }
  py::list records;
  for (const Record& record : result.records) records.append(RecordDict(record));
  // One distance per scored record. Records without ground truth are in `records` but not here, so
  // the counts may differ.
  const std::vector<float> distances = ScoredDistances(result.records);
  const NormalisedErrorSummary normalised =
      SummariseNormalisedErrors(NormalisedErrors(result.records));
  py::object mean = py::none(), median = py::none();
  if (!distances.empty()) {
    // The mean is worked out in single precision and widened only for Python, while the median
    // below is taken over doubles. Changing either type can alter the last digits. Both stay None
    // without distances, which also avoids dividing by zero.
    mean = py::float_(SumDistances(distances) / static_cast<float>(distances.size()));
    median = py::float_(Median(std::vector<double>(distances.begin(), distances.end())));
  }
  const std::string normalisedLine =
      distances.empty() ? "" : FormatNormalisedErrorSummary(normalised);
  py::dict summary;
  summary["scored"] = distances.size();
  summary["mean"] = mean;
  summary["median"] = median;
  summary["normalised_mean"] = normalised.mean;
  summary["normalised_median"] = normalised.median;
  summary["within_005"] = normalised.withinFive;
  summary["within_010"] = normalised.withinTen;
  summary["mean_line"] = MeanLine(distances);
  summary["normalised_line"] = normalisedLine;
  // Four values in a fixed order that the Python side unpacks by position, the last being the
  // summary dict built above.
  return py::make_tuple(records, result.notes, result.unpredicted, summary);
}

py::tuple WriteReportOf(const py::iterable& records, const py::object& output,
                        const py::object& csv, const py::object& html, const py::object& pictures,
                        int htmlThumb, const py::object& json, const py::object& plot,
                        const py::object& plotNormalised) {
  std::vector<Record> converted;
  // The second argument is the number of records converted so far, which is the index of this one:
  // 0 for the first, 1 for the next. Each record is converted before any file is written, so a bad
  // one leaves no half-written report behind.
  for (const py::handle item : records) converted.push_back(RecordFromDict(item, converted.size()));
  // None becomes an empty path. `what` is the Python argument's name, so an error names the one
  // the caller got wrong.
  auto pathOf = [](const py::object& path, const char* what) {
    return path.is_none() ? std::string() : PathArgument(path, what);
  };
  ReportFiles files;
  files.outputFolder = pathOf(output, "output");
  files.csv = pathOf(csv, "csv");
  files.json = pathOf(json, "json");
  files.plot = pathOf(plot, "plot");
  files.plotNormalised = pathOf(plotNormalised, "plot_normalised");
  HtmlRequest page;
  page.htmlPath = pathOf(html, "html");
  page.pictureFolder = pathOf(pictures, "pictures");
  // Both limits are themselves allowed. The check stands before the report is written, so a
  // refused width produces no files.
  if (htmlThumb < kMinThumbnailWidth || htmlThumb > kMaxThumbnailWidth) {
    Raise(PyExc_ValueError, "html_thumb must lie from " + std::to_string(kMinThumbnailWidth) +
                                " to " + std::to_string(kMaxThumbnailWidth));
  }
  page.thumbnailWidth = htmlThumb;
  ReportOutcome outcome;
  {
    // Only C++ values are used from here to the end of the block, so the files can be written
    // without the GIL.
    py::gil_scoped_release released;
    outcome = WriteReport(converted, files, page);
  }
  return py::make_tuple(outcome.written, outcome.meanLine, outcome.messages,
                        outcome.normalisedLine);
}

py::array_t<double> AccuracyCurveOf(const py::iterable& distances) {
  std::vector<float> values;
  for (const py::handle item : distances) {
    // NumPy scalars such as float32 are not Python floats but do have __float__, hence the third
    // test. A str has none, so "3" is refused by name here and not with a general conversion
    // error.
    if (!py::isinstance<py::float_>(item) && !py::isinstance<py::int_>(item) &&
        !py::hasattr(item, "__float__")) {
      Raise(PyExc_TypeError, "distances must be numbers, not " + TypeName(item));
    }
    const double value = item.cast<double>();
    // NaN is tested by itself because it makes each comparison false and would pass `value < 0`.
    // Zero is allowed.
    if (std::isnan(value) || value < 0) {
      Raise(PyExc_ValueError, "distances must be 0 or more pixels, not " +
                                  py::str(py::float_(value)).cast<std::string>());
    }
    // Narrowed to float after the check, since AccuracyCurve takes floats. The comparisons with
    // whole pixels are therefore made on the rounded value.
    values.push_back(static_cast<float>(value));
  }
  const std::vector<double> curve = AccuracyCurve(values);
  py::array_t<double> result(static_cast<py::ssize_t>(curve.size()));
  std::copy(curve.begin(), curve.end(), result.mutable_data());
  return result;
}

}  // namespace
}  // namespace trellon::python

// Runs once, at import. The process-wide set-up comes first, then the constants, the types and the
// functions. The names starting with an underscore are for the package's own Python code, the
// others for its users.
PYBIND11_MODULE(_trellon, m) {
  using namespace trellon::python;
  m.doc() = "Trellon's C++ libraries for Python; use the package trellon.";
  m.attr("__version__") = TRELLON_VERSION;
  // As trellon-cli does at start; without it every estimate from Python took about 10 % longer.
  KeepPictureBuffersInTheHeap();
  KeepDecoderMessagesOffStandardError();
  // A tuple, so that no caller can change the list of methods for the rest of the process.
  m.attr("METHODS") = py::tuple(py::cast(Methods()));
  m.attr("_THUMBNAIL_WIDTHS") =
      py::make_tuple(trellon::kMinThumbnailWidth, trellon::kMaxThumbnailWidth);

  // Imports trellon._results while this module is still being set up. That Python file must
  // therefore load without needing anything from _trellon, or the two imports would depend on each
  // other.
  m.attr("Estimate") = EstimateType();
  m.def(
      "_printable_name",
      [](const py::object& path) { return ShownName(PathArgument(path, "path")); }, py::arg("path"),
      "A file name as trellon-cli's messages show it: control characters and bytes that are not "
      "UTF-8 as \\xNN escapes, a backslash as \\\\.");
  m.def("_format_score", &FormatScore, py::arg("score"),
        "The score as trellon-cli writes it: the fewest digits that read back as the same value.");

  // The defaults in py::init are also what Repr takes for granted: threads 0 and unchanged
  // settings are the values it leaves out. A new default there has to be matched in Repr.
  py::class_<PyEstimator>(
      m, "Estimator",
      R"doc(One estimation pipeline: a method, its settings and the working images it
keeps from one picture to the next.

Parameters
----------
method : {'edges', 'texture', 'fused', 'surface'}, optional
    The estimator, one of trellon.METHODS: 'edges' (the program's own edge method, the default),
    'texture' (the texture-orientation estimator), 'fused' (both, the picture's own evidence
    choosing) or 'surface' (the walkway's own surface and its two borders).
inspect_dir : str, bytes or os.PathLike, optional
    A folder for the inspection bitmaps ("original.bmp", ..., "VP mark.bmp"), written on every
    estimate as trellon-cli estimate --inspect writes them; None (the default) writes nothing.
threads : int, optional
    The threads one estimate may use; 0 (the default) for the machine's cores, at most four, 1 for
    one core. The points are the same at any setting; helpers work only while no other Estimator
    is estimating at the same moment.
max_pixels : int, optional
    Pictures of more pixels are refused with ValueError ("too large: 30000 x 20000 ..."), files
    from their header before they are decoded (BMP, PNG, JPEG), as trellon-cli --max-pixels does;
    100 megapixels by default.
settings : mapping of str to number, optional
    The methods' settings to change, by the names trellon-cli --set takes (trellon.settings()
    lists them with their defaults): {'edges.support_angle': 3, 'fusion.agreement': 0.03}. The
    rest keep their defaults, the methods as they are; None (the default) changes none.

Attributes
----------
method : str
    The method, as given.
inspect_dir : str or None
    The inspection folder, as os.fsdecode gives it, or None.
settings : dict of str to number
    The settings that differ from their defaults, as the estimator uses them.

Raises
------
ValueError
    An unknown method (the accepted ones named), threads below 0, max_pixels below 1, or a setting
    outside its allowed values (naming it and them).
TypeError
    An inspect_dir that is not a path, settings that are no mapping of names to numbers, or an
    unknown setting's name (the known ones listed).

Notes
-----
An Estimator runs one estimate at a time: a second thread calling it meanwhile gets RuntimeError.
Give each thread its own Estimator; they run in parallel (the GIL is released while estimating).

Examples
--------
>>> import trellon
>>> estimator = trellon.Estimator("surface", threads=1)
>>> estimator.method
'surface'
>>> trellon.Estimator("edgez")
Traceback (most recent call last):
    ...
ValueError: unknown method 'edgez'; accepted: 'edges', 'texture', 'fused', 'surface'
>>> trellon.Estimator("fused", settings={"fusion.agreement": 0.03}).settings
{'fusion.agreement': 0.03}
>>> trellon.Estimator(settings={"edges.support_angle": 90})
Traceback (most recent call last):
    ...
ValueError: edges.support_angle must be in [0.1, 45], not 90
>>> trellon.Estimator(settings={"edges.angle": 3})
Traceback (most recent call last):
    ...
TypeError: unknown setting 'edges.angle'; known settings: edges.smoothing_size, ...)doc")
      .def(py::init<const std::string&, const py::object&, int, const py::object&,
                    const py::object&>(),
           py::arg("method") = "edges", py::arg("inspect_dir") = py::none(), py::arg("threads") = 0,
           py::arg("max_pixels") = trellon::kDefaultMaxPixels, py::arg("settings") = py::none())
      .def("estimate", &PyEstimator::EstimateArray, py::arg("image"), py::arg("channels") = "bgr",
           R"doc(Estimates the vanishing point of one picture.

Parameters
----------
image : (H, W, 3) uint8 array
    What cv2.imread returns: BGR order, any strides; (H, W) gray and (H, W, 4) BGRA pictures are
    converted to BGR first, as the command line reads such files. Whatever NumPy can view as an
    array (a PIL image) is taken as that array.
channels : {'bgr', 'rgb'}, optional
    'bgr' (cv2's order, the default) or 'rgb' (PIL, scikit-image, matplotlib, kornia): an RGB or
    RGBA picture is reordered to BGR first, so both give the point of the same scene.

Returns
-------
estimate : Estimate
    The named tuple (x, y, score, found, ms), equal to what trellon-cli estimate gives for the
    same picture.

Raises
------
TypeError
    A non-array, or a dtype other than uint8 (the message says how to convert it).
ValueError
    Another shape, an empty picture, or one above max_pixels.
MemoryError
    A picture that runs out of memory.
KeyboardInterrupt
    Ctrl-C stops a long estimate (the GIL is released meanwhile).
RuntimeError
    Another thread is estimating with this Estimator.

Examples
--------
>>> import cv2, numpy as np, trellon
>>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
>>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
>>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
>>> x, y, score, found, ms = trellon.Estimator().estimate(picture)
>>> x, y, found
(321, 179, True)
>>> trellon.Estimator().estimate(picture[:, :, ::-1], channels="rgb")[:2]
(321, 179))doc")
      .def("estimate_file", &PyEstimator::EstimateFile, py::arg("path"),
           R"doc(Reads a picture file as trellon-cli estimate does (decoded by its content) and
estimates it.

Parameters
----------
path : str, bytes or os.PathLike
    The picture file (BMP, PNG, JPEG and the other formats the command line reads).

Returns
-------
estimate : Estimate
    The named tuple (x, y, score, found, ms), as trellon-cli estimate gives it.

Raises
------
FileNotFoundError, IsADirectoryError
    A missing file, or a folder.
ValueError
    A pipe, an empty file, contents that do not decode, a picture above max_pixels, with the
    reason the command line gives.
MemoryError
    A picture that runs out of memory.
KeyboardInterrupt
    Ctrl-C stops a long estimate (the GIL is released meanwhile).

Examples
--------
>>> import cv2, numpy as np, trellon
>>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
>>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
>>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
>>> _ = cv2.imwrite("walk.png", picture)
>>> trellon.Estimator().estimate_file("walk.png")[:4]
(321, 179, 25182.3984375, True))doc")
      .def("estimate_many", &PyEstimator::EstimateMany, py::arg("images_or_paths"),
           py::arg("jobs") = py::none(), py::arg("channels") = "bgr",
           py::arg("progress") = py::none(), py::arg("pictures") = "*.bmp",
           R"doc(Estimates many pictures at once, on the batch's threads.

Parameters
----------
images_or_paths : iterable of arrays and paths, or a folder
    Arrays (as estimate takes them) and paths (as estimate_file takes them), mixed as you like;
    or a folder, whose pictures (as picture_list(folder, pictures) lists them) are estimated in
    list order. One path that is not a folder raises TypeError.
jobs : int, optional
    Parallel workers, each with a pipeline of its own, as the batch runs them (None: one per core;
    one when this Estimator has an inspect_dir). The GIL is released meanwhile.
channels : {'bgr', 'rgb'}, optional
    As for estimate, for every array.
progress : callable or progress bar, optional
    None, progress(done, total), called on this thread in order, done rising by one, or a progress
    bar with update(n) (tqdm's; given the total when it has none).
pictures : str, optional
    For a folder: its pictures by file-name patterns, as picture_list takes them.

Returns
-------
estimates : list of PathEstimate or None
    The estimates in input order, equal to estimating them one by one: each is the Estimate with
    its input's path as `path` (None for an array), which _asdict() includes. A picture above max_pixels, or one that runs out of memory, has None in its place and
    a RuntimeWarning naming it; the others are kept.

Raises
------
FileNotFoundError, IsADirectoryError, ValueError
    A file that cannot be read, as estimate_file raises (the first in input order).
TypeError
    One path instead of a list, or an array estimate refuses.
KeyboardInterrupt
    Ctrl-C; the pictures at work are finished first.

Examples
--------
>>> import cv2, numpy as np, trellon
>>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
>>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
>>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
>>> _ = cv2.imwrite("walk.png", picture)
>>> estimates = trellon.Estimator().estimate_many([picture, "walk.png"], jobs=2)
>>> [(e.x, e.y, e.path) for e in estimates]
[(321, 179, None), (321, 179, 'walk.png')])doc")
      .def("evidence", &PyEstimator::EvidenceOf,
           R"doc(The evidence behind the latest estimate() or estimate_file(), as NumPy
arrays, in pixels (x from the left, y from the top).

Returns
-------
evidence : dict
    method: the Estimator's method. With 'edges' and 'fused' (the edge method ran), in the
    picture's own grid, as texture's are (the edge method's own estimate lies one pixel right of
    and below it, in the frame its vote works in: the lines pass through (x - 1, y - 1) of an
    edges estimate):

    - long_line_pixels: int32 (N, 2), (x, y) of every pixel of the kept long edge components.
    - lines: float32 (M, 4), (x0, y0, x1, y1): the end points of each long line that voted.

    With 'texture' and 'fused' (the texture vote ran):

    - texture_scores: float32 (R, C), each candidate's vote score above chance (rows top to
      bottom);
    - texture_x: float32 (C,), the picture column of each score column;
    - texture_y: float32 (R,), the picture row of each score row, so that texture_scores[r, c] is
      the score of the point (texture_x[c], texture_y[r]); empty when the picture was unusable.

Raises
------
RuntimeError
    Before the first estimate, and after estimate_many (whose pictures are spread over several
    workers), saying why.

Examples
--------
>>> import cv2, numpy as np, trellon
>>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
>>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
>>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
>>> estimator = trellon.Estimator("fused")
>>> _ = estimator.estimate(picture)
>>> evidence = estimator.evidence()
>>> sorted(evidence)
['lines', 'long_line_pixels', 'method', 'texture_scores', 'texture_x', 'texture_y']
>>> evidence["lines"].shape[1], evidence["lines"].dtype
(4, dtype('float32')))doc")
      .def("_record_in_folder", &PyEstimator::RecordInFolder, py::arg("folder"), py::arg("name"),
           py::arg("labels") = py::none(), py::arg("timings") = false,
           "(record dict or None, reason or None) for one picture of a batch folder.")
      .def_property_readonly("method", &PyEstimator::method)
      .def_property_readonly("inspect_dir", &PyEstimator::inspectDir)
      .def_property_readonly("settings", &PyEstimator::settings)
      .def("__repr__", &PyEstimator::Repr);

  m.def(
      "read_ground_truth",
      [](const py::object& path) {
        const std::string file = PathArgument(path, "path");
        return ReadGroundTruthPoint(file);
      },
      py::arg("txt_path"),
      R"doc(The ground-truth point of a ground-truth text file.

Parameters
----------
txt_path : str, bytes or os.PathLike
    The text file; its fifth line holds "x y", both above 0.

Returns
-------
point : (int, int) or None
    (x, y), or None when the file holds none (missing, short, malformed, not a regular file).

Raises
------
TypeError
    A txt_path that is not a path.

Examples
--------
>>> import trellon
>>> with open("walk.txt", "w") as f:
...     _ = f.write("a\nb\nc\nd\n320 178\n")
>>> trellon.read_ground_truth("walk.txt")
(320, 178)
>>> print(trellon.read_ground_truth("missing.txt"))
None)doc");

  m.def("picture_list", &PictureListOf, py::arg("folder"), py::arg("pictures") = "*.bmp",
        R"doc(The folder's picture files in the dialog's order: the pictures a batch runs.

Parameters
----------
folder : str, bytes or os.PathLike
    The folder; sub-folders are left out.
pictures : str, optional
    File-name patterns, comma-separated, letter case ignored ('*.png,*.jpg'); "*.bmp" by default.

Returns
-------
names : list of str
    The file names, sorted ignoring letter case, as os.fsdecode gives them (a name that is not
    UTF-8 holds surrogate escapes): each opens its file, and os.fsencode gives its bytes. A folder
    where none matches but other pictures lie gives a RuntimeWarning naming them.

Raises
------
FileNotFoundError, NotADirectoryError
    A folder that is missing, or a file.
ValueError
    A refused pattern.

Examples
--------
>>> import os, trellon
>>> os.makedirs("walks", exist_ok=True)
>>> for name in ("b.BMP", "a.bmp", "c.png"):
...     open(os.path.join("walks", name), "wb").close()
>>> trellon.picture_list("walks")
['a.bmp', 'b.BMP']
>>> trellon.picture_list("walks", pictures="*.png")
['c.png'])doc");

  m.def("batch", &Batch, py::arg("folder"), py::arg("jobs") = py::none(),
        py::arg("progress") = py::none(), py::arg("method") = "edges",
        py::arg("pictures") = "*.bmp", py::arg("labels") = py::none(),
        py::arg("label_columns") = py::none(), py::arg("max_pixels") = trellon::kDefaultMaxPixels,
        py::arg("settings") = py::none(), py::arg("timings") = false,
        R"doc(Runs trellon-cli batch on a folder without writing files and returns its records.

Parameters
----------
folder : str, bytes or os.PathLike
    The pictures' folder.
jobs : int, optional
    Parallel workers, one estimator each (None: one per core); the results do not depend on it.
progress : callable or progress bar, optional
    None, progress(done, total), called on this thread after each picture in order (done rises by
    one and the last call has done == total), or a progress bar with update(n) (tqdm's). An
    exception it raises stops the batch (the pictures at work are finished) and is raised.
method : {'edges', 'texture', 'fused', 'surface'}, optional
    One of trellon.METHODS, as trellon-cli batch --method.
pictures : str, optional
    The folder's pictures by file-name patterns, as picture_list takes them.
labels : str, bytes or os.PathLike, optional
    A labels file (CSV with a header, or JSON records) to score against instead of the .txt beside
    each picture.
label_columns : str, optional
    'name,x,y': the labels file's columns (default: recognised names).
max_pixels : int, optional
    As trellon-cli batch --max-pixels: larger pictures are left out, named, as unreadable ones are.
settings : mapping of str to number, optional
    The methods' settings to change, as Estimator takes them (trellon-cli batch --set).
timings : bool, optional
    As trellon-cli batch --timings: each record ends with a field STAGE_ms for each stage of the
    method (those of Estimate.timings, two decimals).

Returns
-------
records : list of Record
    One dict per readable picture, in list order, with the CSV's fields and values: name, width,
    height, x, y, score, found, gt_x, gt_y, distance (None without ground truth), ms (two
    decimals), method, source and folder, and with timings the stages' fields. Each unreadable
    picture (or one too large, or out of memory) gives a RuntimeWarning naming it and the reason.

Raises
------
FileNotFoundError, NotADirectoryError
    A folder that is missing, or a file.
ValueError
    An unknown method, a refused pattern, a refused labels file (naming the file and the line) or
    a setting outside its allowed values, before any estimate.
TypeError
    Settings that are no mapping of names to numbers, an unknown setting's name, or timings that
    is not True or False.
KeyboardInterrupt
    Ctrl-C; the pictures at work are finished first.

Examples
--------
>>> import cv2, numpy as np, trellon
>>> picture = np.full((480, 640, 3), (60, 110, 70), np.uint8)
>>> walkway = np.array([[180, 479], [460, 479], [330, 200], [310, 200]])
>>> _ = cv2.fillPoly(picture, [walkway], (190, 190, 190))
>>> import os
>>> os.makedirs("walk", exist_ok=True)
>>> _ = cv2.imwrite(os.path.join("walk", "walk.bmp"), picture)
>>> [record] = trellon.batch("walk", jobs=1)
>>> record["name"], record["x"], record["y"], record["method"], record["distance"]
('walk.bmp', 321, 179, 'edges', None)
>>> [timed] = trellon.batch("walk", jobs=1, timings=True)
>>> [field for field in timed if field not in record]
['edges_preprocess_ms', 'edges_line_evidence_ms', 'edges_vote_ms'])doc");

  m.def(
      "_picture_files",
      [](const py::object& folder, const std::string& pictures) {
        // Goes straight to PictureFiles, without the folder checks of PictureNames, and hands the
        // hint back as text. The exceptions are mapped in the same way as there, so a refused
        // pattern is a ValueError from both.
        const std::string path = PathArgument(folder, "folder");
        std::string hint;
        std::vector<std::string> files;
        try {
          files = PictureFiles(path, pictures, &hint);
        } catch (const std::invalid_argument& e) {
          Raise(PyExc_ValueError, std::string("pictures: ") + e.what());
        } catch (const std::runtime_error& e) {
          Raise(PyExc_OSError, e.what());
        }
        return py::make_tuple(NameList(files), hint);
      },
      py::arg("folder"), py::arg("pictures") = "*.bmp",
      "(files, hint): picture_list without its warning, for the Dask batch's client.");
  m.def("_folder_labels", &FolderLabelsOf, py::arg("folder"), py::arg("names"),
        py::arg("labels") = py::none(), py::arg("label_columns") = py::none(),
        "({name: (x, y)}, notes): what a batch of the folder scores against.");
  m.def("_score", &ScoreOf, py::arg("predictions"), py::arg("labels"),
        py::arg("label_columns") = py::none(), py::arg("pictures") = py::none(),
        py::arg("name") = "predictions",
        "(records, notes, unpredicted): predictions (dicts) scored against labels.");

  py::class_<ProgressLine>(m, "_ProgressLine", "trellon-cli batch's progress line on a terminal.")
      .def(py::init<int>(), py::arg("total"))
      .def("step", &ProgressLine::Step, py::arg("pictures"))
      .def("finish", &ProgressLine::Finish);

  py::class_<HeldOutputFolder>(m, "_OutputFolderLock", R"(A batch's output folder, held by this run.

folder: the output folder (None: $TRELLON_OUTPUT_DIR, else ./trellon-output), made when needed.
holder: what the refusal of another run names ("trellon.dask_batch").
Raises BlockingIOError naming the run that holds the folder when another one does. A context
manager; release() gives the folder back earlier.)")
      .def(py::init([](const py::object& folder, const std::string& holder) {
             const std::string path =
                 folder.is_none() ? std::string() : PathArgument(folder, "folder");
             try {
               return std::make_unique<HeldOutputFolder>(path, holder);
             } catch (const FolderInUse& refused) {
               // Turned into BlockingIOError, a subclass of OSError, so a caller can catch the
               // case of a busy folder apart from other failures.
               Raise(PyExc_BlockingIOError, refused.what());
             }
           }),
           py::arg("folder"), py::arg("holder"))
      .def("release", &HeldOutputFolder::Release)
      .def("__enter__", [](const py::object& self) { return self; })
      .def("__exit__", [](HeldOutputFolder& self, const py::args&) { self.Release(); });

  // Argument names here are keywords of the Python side, while the C++ parameters are matched by
  // position only. The order in this list has to follow WriteReportOf exactly, as several
  // neighbours have the same type and a swap would still compile.
  m.def("_write_report", &WriteReportOf, py::arg("records"), py::arg("output") = py::none(),
        py::arg("csv") = py::none(), py::arg("html") = py::none(), py::arg("pictures") = py::none(),
        py::arg("html_thumb") = trellon::kDefaultThumbnailWidth, py::arg("json") = py::none(),
        py::arg("plot") = py::none(), py::arg("plot_normalised") = py::none(),
        "(written, mean line, messages, normalised line): what trellon-cli batch writes, from "
        "records.");

  // __iter__ returns the object itself, so a video can be walked once. A second loop over the same
  // object goes on where the first stopped and ends at once after the last frame.
  py::class_<PyVideoFrames>(m, "_VideoFrames", "The frames of a video file; see estimate_video.")
      .def(py::init<const py::object&, const std::string&, const py::object&, const py::object&,
                    const py::object&>(),
           py::arg("path"), py::arg("method") = "edges",
           py::arg("max_pixels") = trellon::kDefaultMaxPixels, py::arg("smooth") = py::none(),
           py::arg("settings") = py::none())
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &PyVideoFrames::Next)
      .def("__len__", &PyVideoFrames::Length);

  // Has no __iter__: the frames come from the caller, one call of next() each, so nothing here
  // could end a loop.
  py::class_<PyFrameStream>(m, "_FrameStream", "Frames handed over one by one; see estimate_video.")
      .def(py::init<const std::string&, const py::object&, const py::object&>(),
           py::arg("method") = "edges", py::arg("smooth") = py::none(),
           py::arg("settings") = py::none())
      .def("next", &PyFrameStream::Next, py::arg("image"), py::arg("channels") = "bgr");

  m.def("settings", &SettingsList,
        R"doc(Lists the methods' settings, as trellon-cli settings does.

Returns
-------
settings : list of dict
    One dict per setting, part by part (edges, texture, surface, fusion): 'name' (the full name
    that Estimator's settings and trellon-cli --set take), 'default' (the method as it is; int for
    whole settings), 'allowed' (the values it takes, as "(0, 1]" or "[1, 31], odd") and 'doc'
    (what it does). pandas.DataFrame(trellon.settings()) shows them as a table.

Raises
------
Nothing; the list is the module's own.

Examples
--------
>>> import trellon
>>> [s for s in trellon.settings() if s["name"] == "edges.support_angle"][0]["default"]
5.0
>>> trellon.settings()[0]["name"], trellon.settings()[0]["allowed"]
('edges.smoothing_size', '[1, 31], odd'))doc");

  // Runs the settings through the C++ options and back without building an estimator, so they can
  // be refused early and at little cost. The result has the same form as Estimator.settings.
  m.def(
      "_checked_settings",
      [](const py::object& settings) { return SettingsObject(SettingsArgument(settings)); },
      py::arg("settings"),
      "Settings as Estimator takes them, checked as it checks them: the ones that differ from "
      "the defaults.");
  m.def(
      "_settings_of_text",
      [](const std::vector<std::string>& assignments) {
        // One options object starts at the defaults and takes the assignments in the order given,
        // each applied on top of those before it. The first refusal raises and the object is
        // dropped, so nothing is half applied.
        trellon::MethodOptions options;
        for (const std::string& assignment : assignments) {
          std::string why;
          if (!trellon::ApplyMethodSetting(assignment, &options, &why)) {
            Raise(PyExc_ValueError, why);
          }
        }
        return SettingsObject(options);
      },
      py::arg("assignments"),
      "Settings from trellon-cli --set's NAME=VALUE texts, refused with its reasons: the ones "
      "that differ from the defaults.");

  m.def("_set_opencv_threads", &SetOpenCvThreads, py::arg("threads"),
        "Sets the size of OpenCV's thread pool for this process.");

  m.def("accuracy_curve", &AccuracyCurveOf, py::arg("distances"),
        R"doc(The cumulative error curve of the batch's accuracy plot.

Parameters
----------
distances : iterable of float
    Distances in pixels, 0 or more.

Returns
-------
curve : (101,) float64 array
    The fraction (0 to 1) of distances that are at most d pixels, for d = 0 .. 100; all zero
    without distances.

Raises
------
ValueError
    A negative or NaN distance.

Examples
--------
>>> import trellon
>>> curve = trellon.accuracy_curve([0, 3, 200])
>>> curve.shape, curve[0], curve[3], curve[100]
((101,), 0.3333333333333333, 0.6666666666666666, 0.6666666666666666))doc");

  m.def(
      "detect_line_segments",
      [](const py::object& gray, double scale, double sigmaScale, double quant, double angTh,
         double nfaThreshold, double densityTh) {
        // The fields are filled by position and are all doubles, so a changed order here or in
        // SegmentSettings would compile and silently swap settings. The ranges are checked on the
        // other side of this call.
        return DetectLineSegmentsOf(
            gray, SegmentSettings{scale, sigmaScale, quant, angTh, nfaThreshold, densityTh});
      },
      py::arg("gray"), py::arg("scale") = 1.0, py::arg("sigma_scale") = 0.6, py::arg("quant") = 2.0,
      py::arg("ang_th") = 22.5, py::arg("nfa_threshold") = 0.0, py::arg("density_th") = 0.7,
      R"doc(Runs the line segment detector on a gray picture.

Parameters
----------
gray : (H, W) float64 array
    Grey levels from 0 (black) to 255 (white), as cv2.cvtColor(..., COLOR_BGR2GRAY) gives them
    (use gray.astype(numpy.float64)); quant is in these units, so a picture scaled to 0 .. 1 needs
    quant divided by 255.
scale : float, optional
    Resampling before detection, 1 = none, in [2 / the shorter side, 4].
sigma_scale : float, optional
    The down-sampler's sigma is sigma_scale / scale, in (0, 4].
quant : float, optional
    Gradient quantisation bound in grey levels, >= 0.
ang_th : float, optional
    Angle tolerance in degrees, in (0, 180).
nfa_threshold : float, optional
    A segment needs -log10(NFA) above this (any number).
density_th : float, optional
    Minimal share of region points in the rectangle, in [0, 1].

Returns
-------
segments : (N, 7) float64 array
    One row per segment in the order found: x1, y1, x2, y2 (end points in pixels of `gray`, x to
    the right, y down, pixel centres at whole numbers), width (pixels), p (the rectangle's
    precision, a fraction of pi) and -log10(NFA). The defaults are the estimator's own settings.

Raises
------
ValueError
    A setting outside its range (naming the range), or a gray that is not a 2-D picture.
TypeError
    A gray that is not a float64 array.
KeyboardInterrupt
    Ctrl-C stops a long detection (the GIL is released meanwhile).
RuntimeError
    A detector failure deep inside (memory exhausted), with its message.

Examples
--------
>>> import numpy as np, trellon
>>> gray = np.zeros((100, 100))
>>> gray[:, 50:] = 255.0
>>> segments = trellon.detect_line_segments(gray)
>>> len(segments), segments.shape[1]
(1, 7)
>>> np.round(segments[0, [0, 2]], 1)
array([49.5, 49.5]))doc");
}
