/*
 * Converts between the Python side of the module and the C++ estimators: arguments are checked and
 * turned into C++ values, while settings, paths and failures go back as Python objects. Bad input
 * ends in Raise, which sets a Python exception and throws it through the C++ frames as
 * py::error_already_set. The code creates and inspects Python objects, so callers must hold the
 * interpreter lock. Pictures are read in place where their layout permits, which ties the returned
 * matrix to the array that owns the pixels.
 */
#include "python/arguments.h"

#include <climits>
#include <cstdint>
#include <string>

namespace trellon::python {

namespace {

// A message as a Python str; a byte that is not UTF-8 (the messages escape names, but a system's
// reason might not) is shown as an escape rather than failing the message itself.
py::str MessageText(const std::string& message) {
  // The explicit size keeps NUL bytes inside the message. With backslashreplace a stray byte 0xff
  // becomes the four characters \xff.
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                        "backslashreplace");
  // Null means that Python has already set an exception, which error_already_set picks up.
  if (text == nullptr) throw py::error_already_set();
  // The decoder returns a new reference, so it is stolen; borrowing it would leak the string.
  return py::reinterpret_steal<py::str>(text);
}

}  // namespace

// PyErr_SetObject takes its own reference, so the temporary str may die after the call. Callers
// rely on this never returning and go on as if the checked condition held.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyErr_SetObject(type, MessageText(message).ptr());
  throw py::error_already_set();
}

// Gives the bare class name without its module, for example ndarray for a NumPy array.
std::string TypeName(const py::handle& object) {
  return py::str(py::type::handle_of(object).attr("__name__")).cast<std::string>();
}

std::string PathArgument(const py::object& path, const char* what) {
  py::object bytes;
  try {
    // os.fsencode accepts str, bytes and objects with __fspath__, and encodes text as the file
    // system does. Bytes that Python had smuggled into a str as surrogates come out unchanged.
    bytes = py::module_::import("os").attr("fsencode")(path);
  } catch (py::error_already_set&) {
    Raise(PyExc_TypeError,
          std::string(what) + " must be a path (str, bytes or os.PathLike), not " + TypeName(path));
  }
  std::string name = bytes.cast<std::string>();
  // The C++ side would end the name at a NUL and open another file; Python's open() refuses it.
  if (name.find('\0') != std::string::npos) {
    Raise(PyExc_ValueError, std::string(what) + " holds a NUL byte");
  }
  return name;
}

// The reverse of PathArgument: bytes that do not decode become surrogates, so the resulting str
// can be passed back in and names the same file.
py::str PathObject(const std::string& name) {
  PyObject* text =
      PyUnicode_DecodeFSDefaultAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// Used in error messages: a 480 by 640 colour picture reads "480 x 640 x 3". An array without
// dimensions leaves the text empty and is called a scalar.
std::string Shape(const py::array& array) {
  std::string text;
  for (py::ssize_t d = 0; d < array.ndim(); ++d) {
    if (d > 0) text += " x ";
    text += std::to_string(array.shape(d));
  }
  return text.empty() ? "a scalar" : text;
}

py::object ProgressArgument(const py::object& progress) {
  // Callables come first, so a bar that can itself be called is used as progress(done, total) and
  // its update method is left alone.
  if (progress.is_none() || PyCallable_Check(progress.ptr())) return progress;
  if (!py::hasattr(progress, "update")) {
    Raise(PyExc_TypeError,
          "progress must be callable as progress(done, total), a progress bar with update(n) "
          "(tqdm's), or None; not " +
              TypeName(progress));
  }
  // A bar made without a total (tqdm() bare) is given the run's, so that it shows how far along.
  return py::cpp_function([progress](size_t /*done*/, size_t total) {
    // A bar that already has a total keeps it. The lambda holds its own reference to the bar, so
    // the bar lives as long as the returned function.
    if (py::hasattr(progress, "total") && progress.attr("total").is_none()) {
      progress.attr("total") = total;
      if (py::hasattr(progress, "refresh")) progress.attr("refresh")();
    }
    // Advances by one whatever done says, so the bar is right only if the callback runs once per
    // finished item.
    progress.attr("update")(1);
  });
}

int JobsArgument(const py::object& jobs) {
  if (jobs.is_none()) return DefaultJobs();
  // Python's bool is a subclass of int, so True would otherwise pass as 1 job. The type tests come
  // first so that the casts see a real int, and the upper bound makes the final cast to int fit.
  if (!py::isinstance<py::int_>(jobs) || py::isinstance<py::bool_>(jobs) ||
      jobs.cast<long long>() < 1 || jobs.cast<long long>() > INT_MAX) {
    Raise(PyExc_ValueError, "jobs must be a whole number of at least 1, or None for one per core");
  }
  return jobs.cast<int>();
}

int64_t MaxPixelsArgument(const py::object& maxPixels) {
  // The limits are compared as Python ints, which have no fixed width, so a value such as 2**70 is
  // refused here before the cast to 64 bits.
  if (!py::isinstance<py::int_>(maxPixels) || py::isinstance<py::bool_>(maxPixels) ||
      maxPixels < py::int_(1) || maxPixels > py::int_(INT64_MAX)) {
    Raise(PyExc_ValueError, "max_pixels must be a whole number of at least 1");
  }
  return maxPixels.cast<int64_t>();
}

bool FlagArgument(const py::object& flag, const char* what) {
  // NumPy's own boolean is not a subclass of Python's bool, hence the test by type name. Plain 0
  // and 1 are refused.
  if (!py::isinstance<py::bool_>(flag) && TypeName(flag) != "bool_") {
    Raise(PyExc_TypeError, std::string(what) + " must be True or False, not " + TypeName(flag));
  }
  return flag.cast<bool>();
}

void CheckMethod(const std::string& method) {
  if (IsMethod(method)) return;
  std::string accepted;
  for (const std::string& name : Methods()) {
    // The separator carries the opening quote, so names a and b are listed as 'a', 'b'.
    accepted += (accepted.empty() ? "'" : ", '") + name + "'";
  }
  Raise(PyExc_ValueError, "unknown method '" + method + "'; accepted: " + accepted);
}

// Starts from the defaults and applies the given settings one by one, so settings not named keep
// their default; None gives the defaults unchanged.
MethodOptions SettingsArgument(const py::object& settings) {
  MethodOptions options;
  if (settings.is_none()) return options;
  if (!py::isinstance<py::dict>(settings) && !py::hasattr(settings, "items")) {
    Raise(PyExc_TypeError,
          "settings must be a mapping of setting names to numbers, not " + TypeName(settings));
  }
  for (const py::handle item : settings.attr("items")()) {
    const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
    const py::handle key = pair[0], value = pair[1];
    if (!py::isinstance<py::str>(key)) {
      Raise(PyExc_TypeError, "a setting's name must be a str, not " + TypeName(key));
    }
    const std::string name = key.cast<std::string>();
    // Looked up before the value is examined, so a misspelt name raises TypeError, as an unknown
    // keyword argument would, while a refused value raises ValueError.
    if (FindMethodSetting(name) == nullptr) {
      std::string known;
      for (const MethodSetting& setting : MethodSettings()) {
        known += (known.empty() ? "" : ", ") + setting.name;
      }
      Raise(PyExc_TypeError, "unknown setting '" + name + "'; known settings: " + known);
    }
    // A number, as float() takes one, but neither a bool nor text.
    const bool isNumber = (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value) ||
                           py::hasattr(value, "__float__")) &&
                          !py::isinstance<py::bool_>(value) && !py::isinstance<py::str>(value);
    if (!isNumber) {
      Raise(PyExc_TypeError, "setting '" + name + "' needs a number, not " + TypeName(value));
    }
    std::string why;
    // Converts as Python's float() does, so ints and NumPy scalars work; an error raised by the
    // conversion itself reaches the caller as it is.
    const double number = py::float_(py::reinterpret_borrow<py::object>(value)).cast<double>();
    if (!SetMethodSetting(name, number, &options, &why)) {
      Raise(PyExc_ValueError, why);
    }
  }
  std::string why;
  // The options are checked as a whole after the last setting, so a combination that is invalid
  // halfway through does not fail just because of the mapping's order.
  if (!options.IsValid(&why)) Raise(PyExc_ValueError, why);
  return options;
}

namespace {

// The shortest number that reads back as the setting's value (0.05 for 0.05f, not
// 0.05000000074505806).
py::object SettingNumber(const MethodSetting& setting, const MethodOptions& options) {
  // Goes through the setting's text rather than its stored value, and lets Python parse that text
  // as an int or a float.
  const py::str text(setting.text(options));
  if (setting.range.whole) return py::int_(text);
  return py::reinterpret_steal<py::object>(PyFloat_FromString(text.ptr()));
}

}  // namespace

// Reports just the settings that differ from the defaults, so untouched options give an empty
// dict.
py::dict SettingsObject(const MethodOptions& options) {
  const MethodOptions defaults;
  py::dict changed;
  for (const MethodSetting& setting : MethodSettings()) {
    if (setting.get(options) == setting.get(defaults)) continue;
    changed[py::str(setting.name)] = SettingNumber(setting, options);
  }
  return changed;
}

py::list SettingsList() {
  const MethodOptions defaults;
  py::list all;
  for (const MethodSetting& setting : MethodSettings()) {
    py::dict row;
    row["name"] = setting.name;
    row["default"] = SettingNumber(setting, defaults);
    row["allowed"] = setting.range.Text();
    row["doc"] = setting.doc;
    all.append(row);
  }
  return all;
}

// Kinds not named here become ValueError. The exceptions get a message alone, so errno and
// filename stay unset on the two OSError types.
[[noreturn]] void RaiseUnreadable(const UnreadablePicture& e) {
  Raise(e.kind == UnreadablePicture::kMissing       ? PyExc_FileNotFoundError
        : e.kind == UnreadablePicture::kFolder      ? PyExc_IsADirectoryError
        : e.kind == UnreadablePicture::kOutOfMemory ? PyExc_MemoryError
                                                    : PyExc_ValueError,
        e.what());
}

// str and bytes have no __fspath__, so they need their own tests.
bool IsPathLike(const py::handle& item) {
  return py::isinstance<py::str>(item) || py::isinstance<py::bytes>(item) ||
         py::hasattr(item, "__fspath__");
}

cv::Mat AsBgrIn(const cv::Mat& picture, bool rgb) {
  return rgb ? RgbAsBgr(picture) : AsBgr(picture);
}

// The match is exact, so "RGB" in capitals is refused.
bool RgbChannels(const std::string& channels) {
  if (channels != "rgb" && channels != "bgr") {
    Raise(PyExc_ValueError,
          "channels must be 'bgr' (as cv2 holds pictures) or 'rgb' (as PIL, scikit-image and "
          "matplotlib do), not '" +
              channels + "'");
  }
  return channels == "rgb";
}

namespace {

// How a picture of another dtype becomes the 8-bit one the estimators read: its range is the
// caller's to say, so the module does not guess it.
std::string HowToMakeEightBits(const py::array& array) {
  const char kind = array.dtype().kind();
  if (kind == 'f') {
    return "for a picture scaled 0 to 1 pass (image * 255).round().astype(numpy.uint8), for one "
           "in 0 to 255 image.round().clip(0, 255).astype(numpy.uint8)";
  }
  // Shifting by 8 keeps the upper byte: 51200 becomes 200, and 65535 becomes 255.
  if (kind == 'u' || kind == 'i') {
    return "for a 16-bit picture pass (image >> 8).astype(numpy.uint8), or cv2.normalize(image, "
           "None, 0, 255, cv2.NORM_MINMAX, cv2.CV_8U) to stretch its own range";
  }
  if (kind == 'b') return "for a mask pass image.astype(numpy.uint8) * 255";
  return "convert it to uint8 grey levels 0 to 255";
}

}  // namespace

// The returned matrix owns no pixels: it points into the array stored in *kept. The caller must
// keep that array alive, and its pixels unchanged, for as long as the matrix is used.
cv::Mat PictureMat(const py::object& image, py::array* kept) {
  if (image.is_none()) {
    Raise(PyExc_TypeError,
          "estimate() takes a picture array, not None (cv2.imread returns None for a file it "
          "cannot read; trellon.estimate_file says why)");
  }
  // Whatever NumPy can view as an array (a PIL image, a CPU tensor) is taken as that array; a
  // NumPy scalar is not a picture.
  const py::module_ numpy = py::module_::import("numpy");
  // NumPy scalars have __array__ as well, so they are excluded by their base class numpy.generic.
  const bool arrayLike = !py::isinstance<py::array>(image) && py::hasattr(image, "__array__") &&
                         !py::isinstance(image, numpy.attr("generic"));
  const py::object viewed = arrayLike ? numpy.attr("asarray")(image) : image;
  if (!py::isinstance<py::array>(viewed)) {
    Raise(PyExc_TypeError,
          "estimate() takes a NumPy array as cv2.imread returns it, not " + TypeName(image));
  }
  py::array array = py::reinterpret_borrow<py::array>(viewed);
  if (!py::isinstance<py::array_t<uint8_t>>(array)) {
    Raise(PyExc_TypeError, "estimate() needs an 8-bit picture (dtype uint8), not dtype " +
                               py::str(array.dtype()).cast<std::string>() + "; " +
                               HowToMakeEightBits(array));
  }
  const py::ssize_t ndim = array.ndim();
  // The third axis is read only if it exists. For other dimension counts 1 is a placeholder, and
  // the check on ndim below refuses all but 2 and 3.
  const py::ssize_t channels = ndim == 3 ? array.shape(2) : 1;
  if ((ndim != 2 && ndim != 3) || (channels != 1 && channels != 3 && channels != 4)) {
    Raise(
        PyExc_ValueError,
        "estimate() needs H x W (gray), H x W x 3 (BGR) or H x W x 4 (BGRA), not " + Shape(array));
  }
  // Must follow the dimension check, since a one-dimensional array has no shape(1).
  if (array.shape(0) == 0 || array.shape(1) == 0) {
    Raise(PyExc_ValueError, "estimate() got an empty picture (" + Shape(array) + ")");
  }
  // cv::Mat counts rows and columns in int, so larger sizes would be cut by the casts below.
  if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX) {
    Raise(PyExc_ValueError, "estimate() got a picture too large to hold (" + Shape(array) + ")");
  }
  // Rows of whole pixels one after another, as cv::Mat holds them, are read in place.
  const bool pixelsContiguous = array.strides(1) == channels &&
                                (ndim == 2 || array.strides(2) == 1) &&
                                array.strides(0) >= array.shape(1) * channels;
  *kept = pixelsContiguous ? array
                           : py::array::ensure(array, py::array::c_style | py::array::forcecast);
  // ensure() clears Python's own error when it fails and returns an empty handle, so a new
  // exception has to be raised.
  if (!*kept) Raise(PyExc_MemoryError, "estimate() could not copy the picture into rows");
  const int type = CV_MAKETYPE(CV_8U, static_cast<int>(channels));
  // Passing the row stride lets a crop be read in place: 100 BGR pixels per row out of a 640 wide
  // picture have stride 1920, at least the 300 bytes needed. A picture flipped by image[::-1] has
  // a negative stride and was copied above. The const_cast only satisfies the constructor; writing
  // through the matrix could change the caller's array.
  return cv::Mat(static_cast<int>(kept->shape(0)), static_cast<int>(kept->shape(1)), type,
                 const_cast<void*>(kept->data()), static_cast<size_t>(kept->strides(0)));
}

void Warn(const std::string& text) {
  // The text is cleaned by MessageText first because PyErr_WarnEx expects UTF-8. A non-zero result
  // means that a warning filter turned the warning into an exception, which must then be passed
  // on.
  if (PyErr_WarnEx(PyExc_RuntimeWarning, MessageText(text).cast<std::string>().c_str(), 2) != 0) {
    throw py::error_already_set();
  }
}

}  // namespace trellon::python
