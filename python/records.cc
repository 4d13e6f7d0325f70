#include "python/records.h"

#include <cmath>
#include <set>

#include "estimation/estimate_summary.h"
#include "python/arguments.h"

namespace trellon::python {

namespace {

// A coordinate as Python sees it: an int for a whole pixel (as the dialog's files hold them), a
// float for a label with fractions.
py::object Pixels(double value) {
  if (std::floor(value) == value && std::fabs(value) < 9.0e15) {
    return py::int_(static_cast<long long>(value));
  }
  return py::float_(value);
}

bool IsMissing(const py::handle& value) {
  if (value.is_none()) return true;
  if (py::isinstance<py::float_>(value) || py::hasattr(value, "__float__")) {
    if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value)) return false;
    try {
      return std::isnan(value.cast<double>());
    } catch (const py::cast_error&) {
      return false;
    }
  }
  return false;
}

bool IsBool(const py::handle& value) {
  return py::isinstance<py::bool_>(value) || TypeName(value) == "numpy.bool_" ||
         TypeName(value) == "bool_";
}

class RecordReader {
 public:
  RecordReader(const py::dict& d, size_t index) : d_(d) {
    where_ = "record " + std::to_string(index);
    if (d.contains("name") && py::isinstance<py::str>(d["name"])) {
      where_ += " (" + ShownName(PathArgument(d["name"], "name")) + ")";
    }
  }

  bool Has(const char* key) const { return d_.contains(key) && !IsMissing(d_[key]); }

  void Present(const char* key) const {
    if (!d_.contains(key)) Raise(PyExc_KeyError, where_ + " lacks '" + key + "'");
  }

  py::object Required(const char* key) const {
    Present(key);
    py::object value = d_[key];
    if (IsMissing(value)) {
      Raise(PyExc_ValueError, where_ + ": '" + key + "' is missing (None or NaN)");
    }
    return value;
  }

  [[noreturn]] void Wrong(const char* key, const py::handle& value, const char* wanted) const {
    Raise(PyExc_TypeError, where_ + ": '" + std::string(key) + "' must be " + wanted + ", not " +
                               TypeName(value) + " " + py::repr(value).cast<std::string>());
  }

  // A file name: str (as os.fsdecode gives it), bytes or os.PathLike.
  std::string Name(const char* key) const { return PathArgument(Required(key), key); }

  std::string Text(const char* key) const {
    const py::object value = Required(key);
    if (!py::isinstance<py::str>(value)) Wrong(key, value, "a str");
    return value.cast<std::string>();
  }

  double Number(const py::object& value, const char* key) const {
    if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) || IsBool(value) ||
        !py::hasattr(value, "__float__")) {
      Wrong(key, value, "a number");
    }
    return value.cast<double>();
  }
  double Number(const char* key) const { return Number(Required(key), key); }

  // A whole number: an int, a NumPy integer, or a float without fraction (pandas makes a column
  // of whole numbers with a gap float).
  int Whole(const char* key) const {
    const py::object value = Required(key);
    const double number = Number(value, key);
    if (std::floor(number) != number || std::fabs(number) > 2147483647.0) {
      Wrong(key, value, "a whole number");
    }
    return static_cast<int>(number);
  }

  // Milliseconds: a number, finite and not below 0, as the records' files hold them.
  double Time(const char* key) const {
    const py::object value = Required(key);
    const double ms = Number(value, key);
    if (!std::isfinite(ms) || ms < 0) {
      Raise(PyExc_ValueError, where_ + ": '" + key + "' must be a time of 0 ms or more, not " +
                                  py::repr(value).cast<std::string>());
    }
    return ms;
  }

  bool Boolean(const char* key) const {
    const py::object value = Required(key);
    if (!IsBool(value)) Wrong(key, value, "True or False");
    return value.cast<bool>();
  }

 private:
  const py::dict& d_;
  std::string where_;
};

}  // namespace

py::dict RecordDict(const Record& r) {
  py::dict d;
  d["name"] = PathObject(r.name);
  d["width"] = r.width;
  d["height"] = r.height;
  d["x"] = r.point.x;
  d["y"] = r.point.y;
  // The values the CSV holds: read back, each gives the same record.
  d["score"] = std::stod(FormatScore(r.score));
  d["found"] = r.found;
  d["gt_x"] = r.hasGroundTruth ? Pixels(r.groundTruthX) : py::none();
  d["gt_y"] = r.hasGroundTruth ? Pixels(r.groundTruthY) : py::none();
  d["distance"] =
      r.hasGroundTruth ? py::object(py::float_(std::stod(FormatScore(r.distance)))) : py::none();
  d["ms"] = std::round(r.ms * 100) / 100;
  d["method"] = r.method;
  d["source"] = r.source;
  d["folder"] = r.folder.empty() ? py::object(py::none()) : py::object(PathObject(r.folder));
  // The stage columns of batch --timings, last: a record without them has the fields above alone.
  for (const StageTime& stage : r.stages) {
    d[py::str(std::string(stage.name) + "_ms")] = std::round(stage.ms * 100) / 100;
  }
  return d;
}

Record RecordFromDict(const py::handle& item, size_t index) {
  if (!py::isinstance<py::dict>(item)) {
    Raise(PyExc_TypeError, "record " + std::to_string(index) +
                               " is not a dict with the batch's fields but " + TypeName(item));
  }
  const py::dict d = py::reinterpret_borrow<py::dict>(item);
  const RecordReader read(d, index);
  Record r;
  r.name = read.Name("name");
  r.width = read.Whole("width");
  r.height = read.Whole("height");
  r.point.x = read.Whole("x");
  r.point.y = read.Whole("y");
  r.score = static_cast<float>(read.Number("score"));
  r.found = read.Boolean("found");
  r.ms = read.Number("ms");
  // Records made before the method was kept are the edge method's.
  if (read.Has("method")) r.method = read.Text("method");
  if (read.Has("source")) r.source = read.Text("source");
  if (read.Has("folder")) r.folder = PathArgument(d["folder"], "folder");
  // The stage fields this system knows, in their order; the method's own say which run beside.
  for (const char* stage : AllStageNames()) {
    const std::string key = std::string(stage) + "_ms";
    if (!read.Has(key.c_str())) continue;
    r.stages.push_back({stage, read.Time(key.c_str()), StageRunsBeside(r.method, stage)});
  }
  // The ground truth's fields are there, None or NaN when the picture had none.
  read.Present("gt_x");
  read.Present("gt_y");
  r.hasGroundTruth = read.Has("gt_x") && read.Has("gt_y");
  if (r.hasGroundTruth) {
    r.groundTruthX = read.Number("gt_x");
    r.groundTruthY = read.Number("gt_y");
  }
  return r;
}

Table TableOfRecords(const py::iterable& records) {
  Table table;
  std::set<std::string> columns;
  size_t index = 0;
  for (const py::handle item : records) {
    const std::string where = "record " + std::to_string(index);
    if (!py::isinstance<py::dict>(item)) {
      Raise(PyExc_TypeError, where + " is not a dict but " + TypeName(item));
    }
    TableRecord record;
    record.line = static_cast<int>(++index);
    for (const auto& [key, value] : py::reinterpret_borrow<py::dict>(item)) {
      if (!py::isinstance<py::str>(key)) {
        Raise(PyExc_TypeError, where + ": a field name must be a str, not " + TypeName(key));
      }
      const std::string column = key.cast<std::string>();
      if (IsMissing(value)) continue;
      std::string text;
      if (py::isinstance<py::str>(value)) {
        // As os.fsencode: a name os.fsdecode made of bytes that are not UTF-8 gives them back.
        text = PathArgument(py::reinterpret_borrow<py::object>(value), column.c_str());
      } else if (IsBool(value)) {
        text = value.cast<bool>() ? "true" : "false";
      } else if (py::hasattr(value, "__float__") && !py::isinstance<py::bytes>(value)) {
        const double number = value.cast<double>();
        text = std::floor(number) == number && std::fabs(number) < 9.0e15
                   ? std::to_string(static_cast<long long>(number))
                   : py::repr(py::float_(number)).cast<std::string>();
      } else {
        Raise(PyExc_TypeError,
              where + ": '" + column + "' must be a str or a number, not " + TypeName(value));
      }
      record.fields[column] = text;
      if (columns.insert(column).second) table.columns.push_back(column);
    }
    table.records.push_back(std::move(record));
  }
  return table;
}

}  // namespace trellon::python
