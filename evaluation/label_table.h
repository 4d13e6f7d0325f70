// The tables researchers keep their labels and predictions in, read into one shape: records of
// named fields, each with the line it starts on. A file is CSV (a header line naming the columns)
// or JSON (chosen by its first character): an array of objects, or an object that maps each
// picture name to [x, y] or to an object of fields (the name then under the column "name").
// A UTF-8 byte-order mark, as spreadsheets save it, is skipped.
#ifndef TRELLON_EVALUATION_LABEL_TABLE_H_
#define TRELLON_EVALUATION_LABEL_TABLE_H_

#include <map>
#include <string>
#include <vector>

namespace trellon {

struct TableRecord {
  int line = 0;
  // By column; an empty CSV field and a JSON null are absent.
  std::map<std::string, std::string> fields;
};

struct Table {
  std::vector<std::string> columns;  // the CSV header, or every JSON key met, in order
  std::vector<TableRecord> records;
};

// The bytes a labels or predictions file may hold: more is no table of pictures.
inline constexpr size_t kMaxTableBytes = 256u << 20;

// False with *error ("line 3: 2 fields, the header has 3") for text that is neither form.
bool ParseTable(const std::string& text, Table* table, std::string* error);
// The same for a file; *error names it ("labels.csv: line 3: ..."). Only regular files are read.
bool ReadTableFile(const std::string& path, Table* table, std::string* error);

// The column that plays `role` ("the picture name"): `chosen` when not empty (it must be one of
// the columns), else the first of `recognised` that is a column, letter case ignored. False with
// *error naming what was looked for.
bool ChooseColumn(const Table& table, const std::string& chosen,
                  const std::vector<std::string>& recognised, const std::string& role,
                  std::string* column, std::string* error);

// A finite number of pixels ("320", "320.25", "-1.5e1"); false for anything else (NaN included).
bool ParsePixels(const std::string& text, double* value);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_LABEL_TABLE_H_
