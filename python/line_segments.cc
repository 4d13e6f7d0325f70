/*
 * Checks a NumPy picture and the detector's settings, runs the detector without the GIL and copies
 * its segments into a new N x 7 array. The checks go from type and dtype to shape and size and
 * then to the settings, since the smallest permitted scale is computed from the picture's sides.
 * Only then is the picture laid out in rows, which the detector reads through a plain pointer. An
 * interrupted run is turned back into the kept Python exception once the GIL is held again.
 */
#include "python/line_segments.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "python/arguments.h"
#include "python/watched_run.h"

namespace trellon::python {

namespace {

// "scale must be in [0.0083, 4] (...)"
[[noreturn]] void RaiseOutOfRange(const char* name, double value, const std::string& range,
                                  const std::string& why) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  Raise(PyExc_ValueError, std::string("detect_line_segments(): ") + name + " must be in " + range +
                              " (" + why + "), not " + text);
}

// Four significant digits keep the limits in a message short: 2.0 / 640 reads 0.003125.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// Past 4 times the picture's size, resampling only interpolates and the memory grows as its
// square; past a sigma of 4 / scale the smoothing wipes out the lines it is meant to keep.
constexpr double kLargestSegmentScale = 4;
constexpr double kLargestSigmaScale = 4;

// The detector's meaningful settings for a `width` x `height` picture. Outside them it either
// fails deep inside or runs for minutes: the down-sampler's kernel grows as sigma_scale / scale
// and its cost as the kernel's square.
void CheckSegmentSettings(const SegmentSettings& s, py::ssize_t width, py::ssize_t height) {
  const double shorter = static_cast<double>(std::min(width, height));
  // The picture must not be empty, as this divides by its shorter side. A shorter side of 640
  // gives 0.003125, and a side of 1 gives 2.
  const double smallestScale = std::min(kLargestSegmentScale, 2.0 / shorter);
  // The range tests here are written as a negated "inside", because a NaN fails every comparison
  // and is refused that way; "outside" tests would let it through.
  if (!(s.scale >= smallestScale && s.scale <= kLargestSegmentScale)) {
    RaiseOutOfRange("scale", s.scale,
                    "[" + Number(smallestScale) + ", " + Number(kLargestSegmentScale) + "]",
                    "2 / the shorter side for this picture, so that the resampled picture keeps "
                    "2 pixels a side; 1 = no resampling");
  }
  if (!(s.sigmaScale > 0 && s.sigmaScale <= kLargestSigmaScale)) {
    RaiseOutOfRange("sigma_scale", s.sigmaScale, "(0, " + Number(kLargestSigmaScale) + "]",
                    "the down-sampler's sigma is sigma_scale / scale");
  }
  // Infinity passes the first comparison, so it needs a test of its own.
  if (!(s.quant >= 0 && std::isfinite(s.quant))) {
    RaiseOutOfRange("quant", s.quant, "[0, inf)", "grey levels");
  }
  if (!(s.angleTolerance > 0 && s.angleTolerance < 180)) {
    RaiseOutOfRange("ang_th", s.angleTolerance, "(0, 180)", "degrees");
  }
  if (std::isnan(s.nfaThreshold)) {
    RaiseOutOfRange("nfa_threshold", s.nfaThreshold, "(-inf, inf)", "-log10(NFA)");
  }
  if (!(s.densityThreshold >= 0 && s.densityThreshold <= 1)) {
    RaiseOutOfRange("density_th", s.densityThreshold, "[0, 1]",
                    "the share of region points in the rectangle");
  }
}

}  // namespace

py::array_t<double> DetectLineSegmentsOf(const py::object& image, const SegmentSettings& settings) {
  if (!py::isinstance<py::array>(image)) {
    Raise(PyExc_TypeError,
          "detect_line_segments() takes a float64 NumPy array, not " + TypeName(image));
  }
  py::array array = py::reinterpret_borrow<py::array>(image);
  // This tests the dtype and converts nothing, so a uint8 picture is refused instead of being
  // quietly turned into float64.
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
  // The sides are cast to int for the detector below, which is exact only up to INT_MAX.
  if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX) {
    Raise(PyExc_ValueError,
          "detect_line_segments() got a picture too large (" + Shape(array) + ")");
  }
  // NumPy's shape is (rows, columns), so the width is shape(1).
  CheckSegmentSettings(settings, array.shape(1), array.shape(0));
  // An array already stored row by row is used as it is; a transposed or strided one is copied
  // into that order.
  const py::array_t<double, py::array::c_style> rows =
      py::array_t<double, py::array::c_style>::ensure(array);
  // ensure() clears Python's own error and returns an empty object when it fails, so the exception
  // has to be raised here.
  if (!rows)
    Raise(PyExc_MemoryError, "detect_line_segments() could not copy the picture into rows");
  std::vector<std::array<double, 7>> segments;
  SignalWatch watch;
  try {
    // A detector error comes back as std::runtime_error, which becomes RuntimeError.
    py::gil_scoped_release released;
    segments = DetectSegments(rows.data(), static_cast<int>(rows.shape(1)),
                              static_cast<int>(rows.shape(0)), settings, watch.Check());
  } catch (const Interrupted&) {
    // Leaving the try block has already taken the GIL back, which raising a Python exception
    // needs.
    watch.RaiseKept();
  }
  py::array_t<double> result({static_cast<py::ssize_t>(segments.size()), py::ssize_t{7}});
  double* out = result.mutable_data();
  // std::copy returns the position after the last value written, so each segment fills the next
  // row; no segments leave a 0 x 7 array.
  for (const auto& segment : segments) out = std::copy(segment.begin(), segment.end(), out);
  return result;
}

}  // namespace trellon::python
