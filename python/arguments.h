// The module's checks of what Python hands it, and the exceptions and warnings it raises: every
// binding refuses a bad argument with the same words. Pictures are checked and viewed here.
#ifndef TRELLON_PYTHON_ARGUMENTS_H_
#define TRELLON_PYTHON_ARGUMENTS_H_

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <opencv2/core.hpp>
#include <string>

#include "python/bridge.h"

namespace trellon::python {

namespace py = pybind11;

// Raises `type` with `message` in Python.
[[noreturn]] void Raise(PyObject* type, const std::string& message);
// The exception a file that cannot be read becomes: FileNotFoundError, IsADirectoryError or
// ValueError, with the command line's message.
[[noreturn]] void RaiseUnreadable(const UnreadablePicture& e);
// A RuntimeWarning at the caller of the binding.
void Warn(const std::string& text);

std::string TypeName(const py::handle& object);
// "480 x 640 x 3"
std::string Shape(const py::array& array);

// str, bytes or os.PathLike, as open() takes them, as the file name's bytes (os.fsencode: a str
// that os.fsdecode made of a name that is not UTF-8 gives its bytes back); TypeError naming
// `what` otherwise.
std::string PathArgument(const py::object& path, const char* what);
// A file name's bytes as Python names files: os.fsdecode's str (bytes that are not UTF-8 become
// surrogate escapes), so that it opens the same file and PathArgument gives the bytes back.
py::str PathObject(const std::string& name);
bool IsPathLike(const py::handle& item);

// None, a callable progress(done, total), or a progress bar with update(n) (tqdm's; given the
// total when it has none): the callable to report to, or None. TypeError otherwise.
py::object ProgressArgument(const py::object& progress);
// A whole number of at least 1, or None for one per core.
int JobsArgument(const py::object& jobs);
// A whole number of at least 1: the pixel limit of max_pixels; ValueError otherwise.
int64_t MaxPixelsArgument(const py::object& maxPixels);
// True or False (a NumPy bool too); TypeError naming `what` otherwise, so that a flag given a
// string or a number is not taken for True.
bool FlagArgument(const py::object& flag, const char* what);
// One of Methods(); ValueError naming the accepted ones otherwise.
void CheckMethod(const std::string& method);
// The methods' settings from None (the defaults) or a mapping of full setting names
// ("edges.support_angle") to numbers, checked by MethodOptions::IsValid: TypeError for what is no
// such mapping and for an unknown name (the known ones listed), ValueError with IsValid's reason
// for a value outside its setting's range.
MethodOptions SettingsArgument(const py::object& settings);
// The settings of `options` that differ from the defaults, as a dict of names to numbers (int for
// whole settings), in the settings' order.
py::dict SettingsObject(const MethodOptions& options);
// Every setting: a list of {'name', 'default', 'allowed', 'doc'} dicts.
py::list SettingsList();
// True for 'rgb', false for 'bgr'; ValueError otherwise.
bool RgbChannels(const std::string& channels);

// Checks a picture array and returns it as a cv::Mat over the array's memory when its rows are
// made of contiguous pixels, or over a C-ordered copy otherwise; `kept` holds the memory.
cv::Mat PictureMat(const py::object& image, py::array* kept);
// The picture in BGR order, as the estimators take it.
cv::Mat AsBgrIn(const cv::Mat& picture, bool rgb);

}  // namespace trellon::python

#endif  // TRELLON_PYTHON_ARGUMENTS_H_
