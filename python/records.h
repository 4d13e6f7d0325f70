// Batch records between C++ and Python: the dict every record becomes (the CSV's fields, and the
// folder its picture came from), and the records Python hands back, as pandas gives them too: a
// DataFrame's to_dict('records'), NumPy scalars, NaN or None for a missing value. A value of the
// wrong kind is refused naming the field and the record.
#ifndef TRELLON_PYTHON_RECORDS_H_
#define TRELLON_PYTHON_RECORDS_H_

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "evaluation/label_table.h"
#include "python/bridge.h"

namespace trellon::python {

namespace py = pybind11;

py::dict RecordDict(const Record& r);
// `index` counts the records from 0, for the message.
Record RecordFromDict(const py::handle& item, size_t index);

// Python records (dicts) as a table of text fields, for the labels and predictions readers: None
// and NaN are absent, numbers written as Python writes them. TypeError naming the record for
// anything but a dict, or a field that is not a str, a number or a bool.
Table TableOfRecords(const py::iterable& records);

}  // namespace trellon::python

#endif  // TRELLON_PYTHON_RECORDS_H_
