// The extension module trellon._trellon: NumPy arrays and Python objects in, the bridge's calls,
// Python results and exceptions out. Array checks live here; the C++ side is reached only
// through python/bridge.h.
#include <pybind11/functional.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <filesystem>
#include <mutex>
#include <string>

#include "python/bridge.h"

namespace py = pybind11;

namespace trellon::python {
namespace {

[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  throw py::error_already_set();
}

std::string TypeName(const py::handle& object) {
  return py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>();
}

// str, bytes or os.PathLike, as open() takes them.
std::string PathArgument(const py::object& path, const char* what) {
  py::object text;
  try {
    text = py::module_::import("os").attr("fspath")(path);
  } catch (py::error_already_set&) {
    Raise(PyExc_TypeError,
          std::string(what) + " must be a path (str or os.PathLike), not " + TypeName(path));
  }
  return text.cast<std::string>();
}

std::string Shape(const py::array& array) {
  std::string text;
  for (py::ssize_t d = 0; d < array.ndim(); ++d) {
    if (d > 0) text += " x ";
    text += std::to_string(array.shape(d));
  }
  return text.empty() ? "a scalar" : text;
}

// Checks a picture array and returns it as a cv::Mat over the array's memory when its rows are
// made of contiguous pixels, or over a C-ordered copy otherwise; `kept` holds the memory.
cv::Mat PictureMat(const py::object& image, py::array* kept) {
  if (image.is_none()) {
    Raise(PyExc_TypeError,
          "estimate() takes a picture array, not None (cv2.imread returns None for a file it "
          "cannot read; trellon.estimate_file says why)");
  }
  if (!py::isinstance<py::array>(image)) {
    Raise(PyExc_TypeError,
          "estimate() takes a NumPy array as cv2.imread returns it, not " + TypeName(image));
  }
  py::array array = py::reinterpret_borrow<py::array>(image);
  if (!py::isinstance<py::array_t<uint8_t>>(array)) {
    Raise(PyExc_TypeError, "estimate() needs an 8-bit picture (dtype uint8), not dtype " +
                               py::str(array.dtype()).cast<std::string>());
  }
  const py::ssize_t ndim = array.ndim();
  const py::ssize_t channels = ndim == 3 ? array.shape(2) : 1;
  if ((ndim != 2 && ndim != 3) || (channels != 1 && channels != 3 && channels != 4)) {
    Raise(
        PyExc_ValueError,
        "estimate() needs H x W (gray), H x W x 3 (BGR) or H x W x 4 (BGRA), not " + Shape(array));
  }
  if (array.shape(0) == 0 || array.shape(1) == 0) {
    Raise(PyExc_ValueError, "estimate() got an empty picture (" + Shape(array) + ")");
  }
  if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX) {
    Raise(PyExc_ValueError, "estimate() got a picture too large to hold (" + Shape(array) + ")");
  }
  // Rows of whole pixels one after another, as cv::Mat holds them, are read in place.
  const bool pixelsContiguous = array.strides(1) == channels &&
                                (ndim == 2 || array.strides(2) == 1) &&
                                array.strides(0) >= array.shape(1) * channels;
  *kept = pixelsContiguous ? array
                           : py::array::ensure(array, py::array::c_style | py::array::forcecast);
  if (!*kept) Raise(PyExc_MemoryError, "estimate() could not copy the picture into rows");
  const int type = CV_MAKETYPE(CV_8U, static_cast<int>(channels));
  return cv::Mat(static_cast<int>(kept->shape(0)), static_cast<int>(kept->shape(1)), type,
                 const_cast<void*>(kept->data()), static_cast<size_t>(kept->strides(0)));
}

// An Estimator refuses a second thread instead of sharing its pipeline, whose images change
// during a run.
class PyEstimator {
 public:
  PyEstimator(const std::string& method, const py::object& inspectDir) : method_(method) {
    if (!IsMethod(method)) {
      std::string accepted;
      for (const std::string& name : Methods()) {
        accepted += (accepted.empty() ? "'" : ", '") + name + "'";
      }
      Raise(PyExc_ValueError, "unknown method '" + method + "'; accepted: " + accepted);
    }
    if (!inspectDir.is_none()) {
      inspectDir_ = PathArgument(inspectDir, "inspect_dir");
      const std::string problem = InspectionFolderProblem(inspectDir_);
      if (!problem.empty()) {
        const std::string text = "cannot write inspection bitmaps into " + inspectDir_ + ": " +
                                 problem + "; going on without them";
        if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 1) != 0) {
          throw py::error_already_set();
        }
      }
    }
    core_ = std::make_unique<EstimatorCore>(method_, inspectDir_);
  }

  Estimate EstimateArray(const py::object& image) {
    py::array kept;
    const cv::Mat picture = PictureMat(image, &kept);
    std::unique_lock<std::mutex> lock = Claim();
    py::gil_scoped_release released;
    return core_->Run(AsBgr(picture));
  }

  Estimate EstimateFile(const py::object& path) {
    const std::string file = PathArgument(path, "path");
    std::unique_lock<std::mutex> lock = Claim();
    try {
      py::gil_scoped_release released;
      return core_->RunFile(file);
    } catch (const UnreadablePicture& e) {
      Raise(e.kind == UnreadablePicture::kMissing  ? PyExc_FileNotFoundError
            : e.kind == UnreadablePicture::kFolder ? PyExc_IsADirectoryError
                                                   : PyExc_ValueError,
            e.what());
    }
  }

  // One picture of a batch folder: the record's fields, or None and the reason.
  py::object RecordInFolder(const std::string& folder, const std::string& name);

  std::string Repr() const {
    std::string text = "Estimator(method='" + method_ + "'";
    text += inspectDir_.empty() ? ", inspect_dir=None)" : ", inspect_dir='" + inspectDir_ + "')";
    return text;
  }
  const std::string& method() const { return method_; }
  py::object inspectDir() const {
    return inspectDir_.empty() ? py::none() : py::object(py::str(inspectDir_));
  }

 private:
  std::unique_lock<std::mutex> Claim() {
    std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
    if (!lock.owns_lock()) {
      Raise(PyExc_RuntimeError,
            "this Estimator is already estimating in another thread; give each thread its own "
            "Estimator");
    }
    return lock;
  }

  std::string method_;
  std::string inspectDir_;
  std::unique_ptr<EstimatorCore> core_;
  std::mutex busy_;
};

py::dict RecordDict(const Record& r) {
  py::dict d;
  d["name"] = r.name;
  d["width"] = r.width;
  d["height"] = r.height;
  d["x"] = r.point.x;
  d["y"] = r.point.y;
  d["score"] = r.score;
  d["found"] = r.found;
  d["gt_x"] = r.hasGroundTruth ? py::object(py::int_(r.groundTruthX)) : py::none();
  d["gt_y"] = r.hasGroundTruth ? py::object(py::int_(r.groundTruthY)) : py::none();
  d["distance"] = r.hasGroundTruth ? py::object(py::float_(r.distance)) : py::none();
  d["ms"] = r.ms;
  d["method"] = r.method;
  return d;
}

Record RecordFromDict(const py::handle& item) {
  if (!py::isinstance<py::dict>(item)) {
    Raise(PyExc_TypeError, "a record is a dict with the batch's fields, not " + TypeName(item));
  }
  const py::dict d = py::reinterpret_borrow<py::dict>(item);
  auto field = [&](const char* key) -> py::object {
    if (!d.contains(key)) Raise(PyExc_KeyError, std::string("a record lacks '") + key + "'");
    return d[key];
  };
  Record r;
  r.name = field("name").cast<std::string>();
  r.width = field("width").cast<int>();
  r.height = field("height").cast<int>();
  r.point.x = field("x").cast<int>();
  r.point.y = field("y").cast<int>();
  r.score = field("score").cast<float>();
  r.found = field("found").cast<bool>();
  r.ms = field("ms").cast<double>();
  // Records made before the method was kept are the edge method's.
  if (d.contains("method")) r.method = d["method"].cast<std::string>();
  const py::object gx = field("gt_x"), gy = field("gt_y");
  r.hasGroundTruth = !gx.is_none() && !gy.is_none();
  if (r.hasGroundTruth) {
    r.groundTruthX = gx.cast<int>();
    r.groundTruthY = gy.cast<int>();
  }
  return r;
}

py::object PyEstimator::RecordInFolder(const std::string& folder, const std::string& name) {
  std::unique_lock<std::mutex> lock = Claim();
  std::string reason;
  std::optional<Record> record;
  {
    py::gil_scoped_release released;
    record = core_->RunInFolder(folder, name, &reason);
  }
  if (!record) return py::make_tuple(py::none(), reason);
  return py::make_tuple(RecordDict(*record), py::none());
}

void Warn(const std::string& text) {
  if (PyErr_WarnEx(PyExc_RuntimeWarning, text.c_str(), 2) != 0) throw py::error_already_set();
}

std::vector<std::string> PictureListOf(const py::object& folder) {
  const std::string path = PathArgument(folder, "folder");
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) Raise(PyExc_FileNotFoundError, "no such folder: " + path);
  if (!fs::is_directory(status)) Raise(PyExc_NotADirectoryError, "not a folder: " + path);
  try {
    return PictureFiles(path);
  } catch (const std::runtime_error& e) {
    Raise(PyExc_OSError, e.what());
  }
}

py::list Batch(const py::object& folder, const py::object& jobs, const py::object& progress) {
  const std::string path = PathArgument(folder, "folder");
  const std::vector<std::string> names = PictureListOf(folder);
  int workers = DefaultJobs();
  if (!jobs.is_none()) {
    if (!py::isinstance<py::int_>(jobs) || jobs.cast<long long>() < 1 ||
        jobs.cast<long long>() > INT_MAX) {
      Raise(PyExc_ValueError,
            "jobs must be a whole number of at least 1, or None for one per core");
    }
    workers = jobs.cast<int>();
  }
  if (!progress.is_none() && !PyCallable_Check(progress.ptr())) {
    Raise(PyExc_TypeError, "progress must be callable as progress(done, total), or None");
  }

  // The callback runs on the workers; its first exception stops further calls and is raised
  // once every picture is done (the batch itself cannot be cut short).
  std::mutex failureMutex;
  py::object failure;
  const size_t total = names.size();
  std::function<void(size_t)> onDone;
  if (!progress.is_none()) {
    onDone = [&](size_t done) {
      py::gil_scoped_acquire acquired;
      {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (failure) return;
      }
      try {
        progress(done, total);
      } catch (py::error_already_set& e) {
        std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure) failure = e.value();
      }
    };
  }
  BatchOutcome outcome;
  {
    py::gil_scoped_release released;
    outcome = RunBatch(path, names, workers, onDone);
  }
  onDone = nullptr;
  if (failure) {
    PyErr_SetObject(py::type::handle_of(failure).ptr(), failure.ptr());
    throw py::error_already_set();
  }
  for (const std::string& message : outcome.messages) Warn(message);
  py::list records;
  for (const auto& record : outcome.records) {
    if (record) records.append(RecordDict(*record));
  }
  return records;
}

py::tuple WriteReportOf(const py::iterable& records, const py::object& output,
                        const py::object& csv, const py::object& html, const py::object& pictures,
                        int htmlThumb) {
  std::vector<Record> converted;
  for (const py::handle item : records) converted.push_back(RecordFromDict(item));
  const std::string outputFolder = output.is_none() ? "" : PathArgument(output, "output");
  const std::string csvPath = csv.is_none() ? "" : PathArgument(csv, "csv");
  HtmlRequest page;
  if (!html.is_none()) page.htmlPath = PathArgument(html, "html");
  if (!pictures.is_none()) page.pictureFolder = PathArgument(pictures, "pictures");
  if (htmlThumb < kMinThumbnailWidth || htmlThumb > kMaxThumbnailWidth) {
    Raise(PyExc_ValueError, "html_thumb must lie from " + std::to_string(kMinThumbnailWidth) +
                                " to " + std::to_string(kMaxThumbnailWidth));
  }
  page.thumbnailWidth = htmlThumb;
  ReportOutcome outcome;
  {
    py::gil_scoped_release released;
    outcome = WriteReport(converted, outputFolder, csvPath, page);
  }
  return py::make_tuple(outcome.written, outcome.meanLine, outcome.messages);
}

py::array_t<double> AccuracyCurveOf(const py::iterable& distances) {
  std::vector<float> values;
  for (const py::handle item : distances) {
    if (!py::isinstance<py::float_>(item) && !py::isinstance<py::int_>(item) &&
        !py::hasattr(item, "__float__")) {
      Raise(PyExc_TypeError, "distances must be numbers, not " + TypeName(item));
    }
    values.push_back(item.cast<float>());
  }
  const std::vector<double> curve = AccuracyCurve(values);
  py::array_t<double> result(static_cast<py::ssize_t>(curve.size()));
  std::copy(curve.begin(), curve.end(), result.mutable_data());
  return result;
}

py::array_t<double> DetectLineSegmentsOf(const py::object& image, const SegmentSettings& settings) {
  if (!py::isinstance<py::array>(image)) {
    Raise(PyExc_TypeError,
          "detect_line_segments() takes a float64 NumPy array, not " + TypeName(image));
  }
  py::array array = py::reinterpret_borrow<py::array>(image);
  if (!py::isinstance<py::array_t<double>>(array)) {
    Raise(PyExc_TypeError, "detect_line_segments() needs a float64 gray picture, not dtype " +
                               py::str(array.dtype()).cast<std::string>() +
                               " (use gray.astype(numpy.float64))");
  }
  if (array.ndim() != 2) {
    Raise(PyExc_ValueError,
          "detect_line_segments() needs an H x W gray picture, not " + Shape(array));
  }
  if (array.shape(0) == 0 || array.shape(1) == 0) {
    Raise(PyExc_ValueError, "detect_line_segments() got an empty picture (" + Shape(array) + ")");
  }
  if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX) {
    Raise(PyExc_ValueError,
          "detect_line_segments() got a picture too large (" + Shape(array) + ")");
  }
  const py::array_t<double, py::array::c_style> rows =
      py::array_t<double, py::array::c_style>::ensure(array);
  if (!rows)
    Raise(PyExc_MemoryError, "detect_line_segments() could not copy the picture into rows");
  std::vector<std::array<double, 7>> segments;
  {
    // A detector error comes back as std::runtime_error, which becomes RuntimeError.
    py::gil_scoped_release released;
    segments = DetectSegments(rows.data(), static_cast<int>(rows.shape(1)),
                              static_cast<int>(rows.shape(0)), settings);
  }
  py::array_t<double> result({static_cast<py::ssize_t>(segments.size()), py::ssize_t{7}});
  double* out = result.mutable_data();
  for (const auto& segment : segments) out = std::copy(segment.begin(), segment.end(), out);
  return result;
}

std::string EstimateRepr(const Estimate& e) {
  char ms[32];
  const std::string score = FormatScore(e.score);
  std::snprintf(ms, sizeof ms, "%.2f", e.ms);
  return "Estimate(x=" + std::to_string(e.x) + ", y=" + std::to_string(e.y) + ", score=" + score +
         ", found=" + (e.found ? "True" : "False") + ", ms=" + ms + ")";
}

}  // namespace
}  // namespace trellon::python

PYBIND11_MODULE(_trellon, m) {
  using namespace trellon::python;
  m.doc() = "Trellon's C++ libraries for Python; use the package trellon.";
  m.attr("__version__") = TRELLON_VERSION;
  // As trellon-cli does at start; without it every estimate from Python took about 10 % longer.
  KeepPictureBuffersInTheHeap();
  m.attr("METHODS") = py::tuple(py::cast(Methods()));

  py::class_<Estimate>(m, "Estimate",
                       "The estimate of one picture, as trellon-cli estimate gives it. Read only.")
      .def_readonly("x", &Estimate::x, "Column of the vanishing point, pixels from the left.")
      .def_readonly("y", &Estimate::y, "Row of the vanishing point, pixels from the top.")
      .def_readonly("score", &Estimate::score, "The largest smoothed vote score.")
      .def_readonly("found", &Estimate::found,
                    "False when no candidate scored; the point is then (0, 0).")
      .def_readonly("ms", &Estimate::ms, "Milliseconds of the estimate alone (steady clock).")
      .def("__repr__", &EstimateRepr)
      .def(py::pickle(
          [](const Estimate& e) { return py::make_tuple(e.x, e.y, e.score, e.found, e.ms); },
          [](const py::tuple& t) {
            Estimate e;
            e.x = t[0].cast<int>();
            e.y = t[1].cast<int>();
            e.score = t[2].cast<float>();
            e.found = t[3].cast<bool>();
            e.ms = t[4].cast<double>();
            return e;
          }));

  py::class_<PyEstimator>(m, "Estimator", R"(One estimation pipeline.

method: the estimator, one of trellon.METHODS: 'edges' (the program's own edge method, the default),
'texture' (the texture-orientation estimator) or 'fused' (both, the picture's own evidence choosing).
inspect_dir: a folder for the inspection bitmaps ("original.bmp", ..., "VP mark.bmp"), written on
    every estimate as trellon-cli estimate --inspect writes them; None writes nothing.

An Estimator keeps its working images from one picture to the next. It runs one estimate at a
time: a second thread calling it meanwhile gets RuntimeError. Give each thread its own Estimator;
they run in parallel (the GIL is released while estimating).)")
      .def(py::init<const std::string&, const py::object&>(), py::arg("method") = "edges",
           py::arg("inspect_dir") = py::none())
      .def("estimate", &PyEstimator::EstimateArray, py::arg("image"),
           R"(Estimates the vanishing point of one picture.

image: what cv2.imread returns: H x W x 3 uint8 in BGR order (any strides); H x W gray and
    H x W x 4 BGRA pictures are converted to BGR first, as the command line reads such files.
Returns an Estimate equal to what trellon-cli estimate gives for the same picture.
Raises TypeError for a non-array or a dtype other than uint8, ValueError for another shape or an
empty picture.)")
      .def(
          "estimate_file", &PyEstimator::EstimateFile, py::arg("path"),
          R"(Reads a picture file as trellon-cli estimate does (decoded by content) and estimates it.

Raises FileNotFoundError, IsADirectoryError, or ValueError (a pipe, an empty file, contents that do
not decode), with the reason the command line gives.)")
      .def("_record_in_folder", &PyEstimator::RecordInFolder, py::arg("folder"), py::arg("name"),
           "(record dict or None, reason or None) for one picture of a batch folder.")
      .def_property_readonly("method", &PyEstimator::method)
      .def_property_readonly("inspect_dir", &PyEstimator::inspectDir)
      .def("__repr__", &PyEstimator::Repr);

  m.def(
      "read_ground_truth",
      [](const py::object& path) {
        const std::string file = PathArgument(path, "path");
        return ReadGroundTruthPoint(file);
      },
      py::arg("txt_path"),
      R"(The ground-truth point (x, y) of a ground-truth text file (fifth line "x y", both above 0),
or None when the file holds none (missing, short, malformed, not a regular file).)");

  m.def("picture_list", &PictureListOf, py::arg("folder"),
        R"(The folder's picture files ("*.bmp", any letter case) in the dialog's order (sorted
ignoring letter case), sub-folders left out: the pictures a batch runs, in its order.
Raises FileNotFoundError or NotADirectoryError for a folder that is missing or a file.)");

  m.def("batch", &Batch, py::arg("folder"), py::arg("jobs") = py::none(),
        py::arg("progress") = py::none(),
        R"(Runs trellon-cli batch on a folder without writing files and returns its records.

jobs: parallel workers, one estimator each (None: one per core); the results do not depend on it.
progress: None or progress(done, total), called after each picture (from the workers, one call
    at a time); an exception it raises is raised once the batch ends.
Returns one dict per readable picture, in list order, with the CSV's fields: name, width, height,
x, y, score, found, gt_x, gt_y, distance (None without ground truth) and ms. Each unreadable
picture gives a RuntimeWarning naming it and the reason.)");

  py::class_<ProgressLine>(m, "_ProgressLine", "trellon-cli batch's progress line on a terminal.")
      .def(py::init<int>(), py::arg("total"))
      .def("step", &ProgressLine::Step, py::arg("pictures"))
      .def("finish", &ProgressLine::Finish);

  m.def("_write_report", &WriteReportOf, py::arg("records"), py::arg("output") = py::none(),
        py::arg("csv") = py::none(), py::arg("html") = py::none(), py::arg("pictures") = py::none(),
        py::arg("html_thumb") = trellon::kDefaultThumbnailWidth,
        "(written, mean line, messages): what trellon-cli batch writes, from records.");

  m.def("_set_opencv_threads", &SetOpenCvThreads, py::arg("threads"),
        "Sets the size of OpenCV's thread pool for this process.");

  m.def("accuracy_curve", &AccuracyCurveOf, py::arg("distances"),
        R"(The cumulative error curve: a float64 array of 101 values, the fraction (0 to 1) of
distances that are at most d pixels, for d = 0 .. 100; all zero without distances.)");

  m.def(
      "detect_line_segments",
      [](const py::object& gray, double scale, double sigmaScale, double quant, double angTh,
         double nfaThreshold, double densityTh) {
        return DetectLineSegmentsOf(
            gray, SegmentSettings{scale, sigmaScale, quant, angTh, nfaThreshold, densityTh});
      },
      py::arg("gray"), py::arg("scale") = 1.0, py::arg("sigma_scale") = 0.6, py::arg("quant") = 2.0,
      py::arg("ang_th") = 22.5, py::arg("nfa_threshold") = 0.0, py::arg("density_th") = 0.7,
      R"(Runs the line segment detector on a float64 H x W gray picture.

Returns an N x 7 float64 array, one row per segment in the order found: x1, y1, x2, y2 (end
points, pixel centres at whole numbers), width, p (the rectangle's precision) and -log10(NFA).
The defaults are the estimator's own settings. scale: resampling before detection (> 0, 1 =
none); sigma_scale: the down-sampler's sigma factor (> 0); quant: gradient quantisation bound
(>= 0); ang_th: angle tolerance in degrees (0, 180); nfa_threshold: a segment needs
-log10(NFA) above this; density_th: minimal share of region points in the rectangle [0, 1].
A value the detector refuses raises RuntimeError with its message.)");
}
