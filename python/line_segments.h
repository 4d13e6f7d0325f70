// detect_line_segments: the detector on a float64 NumPy picture, its settings checked against
// their meaningful ranges first, and stoppable by Ctrl-C.
#ifndef TRELLON_PYTHON_LINE_SEGMENTS_H_
#define TRELLON_PYTHON_LINE_SEGMENTS_H_

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "python/bridge.h"

namespace trellon::python {

namespace py = pybind11;

// N x 7 float64: x1, y1, x2, y2, width, p, -log10(NFA) per segment.
py::array_t<double> DetectLineSegmentsOf(const py::object& image, const SegmentSettings& settings);

}  // namespace trellon::python

#endif  // TRELLON_PYTHON_LINE_SEGMENTS_H_
