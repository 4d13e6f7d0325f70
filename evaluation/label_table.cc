/*
 * Turns the bytes of a CSV or JSON file into one Table, and gives callers the means to pick a
 * column and read a number from a field. ReadTableFile checks and reads the file, then ParseTable
 * picks the form and hands the text to ParseCsvTable or ParseJsonTable. Numbers stay text
 * throughout, so a bad one is met only when a caller runs ParsePixels on it. The parsers put the
 * line in front of a message and ReadTableFile the path. After a refusal the table may still hold
 * the records read before it, so the return value must be checked first.
 */
#include "evaluation/label_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "evaluation/csv.h"
#include "evaluation/json_value.h"
#include "evaluation/picture_name.h"

namespace trellon {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Only spaces and tabs are cut, and a text of nothing else gives "". For " VP_X" first is 1 and
// last is 4, so four characters are kept.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string Lowered(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // the bytes of UTF-8 names are where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string LineText(int line) { return "line " + std::to_string(line) + ": "; }

bool ParseCsvTable(const std::string& text, Table* table, std::string* error) {
  std::vector<CsvRow> rows;
  // Runs beside rows and holds each row's line in the file. A row's index would not do for
  // messages, since blank lines shift it.
  std::vector<int> lines;
  if (!ParseCsv(text, &rows, error, &lines)) return false;
  if (rows.empty()) {
    *error = "an empty file: no header line naming the columns";
    return false;
  }
  std::set<std::string> seen;
  for (const std::string& name : rows[0]) {
    const std::string column = Trimmed(name);
    if (column.empty()) {
      *error = LineText(lines[0]) + "a column without a name in the header";
      return false;
    }
    // Names are compared after trimming but with letter case kept, so "x" and "X" may stand side
    // by side; ChooseColumn then takes the one further left.
    if (!seen.insert(column).second) {
      *error = LineText(lines[0]) + "the column \"" + column + "\" is named twice";
      return false;
    }
    table->columns.push_back(column);
  }
  for (size_t i = 1; i < rows.size(); ++i) {
    // This check must come before the loop below, which uses the field's index to look up its
    // column.
    if (rows[i].size() != rows[0].size()) {
      *error = LineText(lines[i]) + std::to_string(rows[i].size()) + " fields, the header has " +
               std::to_string(rows[0].size());
      return false;
    }
    TableRecord record;
    record.line = lines[i];
    for (size_t c = 0; c < rows[i].size(); ++c) {
      // The quote our CSVs put before a name that looks like a formula comes off again.
      const std::string value = NameFromCsvField(Trimmed(rows[i][c]));
      // An empty field is left out of the map, and LabelsOfTable relies on that to tell an
      // unlabelled picture from a bad value.
      if (!value.empty()) record.fields[table->columns[c]] = value;
    }
    table->records.push_back(std::move(record));
  }
  return true;
}

// A JSON value as a field's text; false for an array or object, which no field holds.
bool FieldText(const JsonValue& value, std::string* text) {
  switch (value.kind) {
    case JsonValue::kString:
    case JsonValue::kNumber:
      *text = value.text;
      return true;
    case JsonValue::kBool:
      *text = value.boolean ? "true" : "false";
      return true;
    // Null ends up here too, so both callers skip nulls before they ask.
    default:
      return false;
  }
}

// Collects records into a Table it does not own. The set columns_ mirrors the table's column list,
// so a key that recurs in thousands of records is listed once, where it was first met. It starts
// empty and therefore expects a table without columns, as ParseTable hands over.
class JsonTable {
 public:
  explicit JsonTable(Table* table) : table_(table) {}

  bool AddFields(const JsonValue& object, TableRecord* record, std::string* error) {
    for (const auto& [key, value] : object.members) {
      // Skipped before AddColumn, so a key that is null in every record never becomes a column.
      if (value.kind == JsonValue::kNull) continue;
      std::string text;
      if (!FieldText(value, &text)) {
        *error = LineText(value.line) + "the field \"" + key + "\" holds " +
                 (value.kind == JsonValue::kArray ? "an array" : "an object") + ", not a value";
        return false;
      }
      // emplace keeps the first value and reports the clash. In the mapping form the record
      // already holds "name", so an inner "name" with a value is refused here as well.
      if (!record->fields.emplace(key, text).second) {
        *error = LineText(value.line) + "the field \"" + key + "\" is given twice";
        return false;
      }
      AddColumn(key);
    }
    return true;
  }

  void AddColumn(const std::string& key) {
    if (columns_.insert(key).second) table_->columns.push_back(key);
  }

  void Add(TableRecord record) { table_->records.push_back(std::move(record)); }

 private:
  Table* table_;
  std::set<std::string> columns_;
};

bool ParseJsonTable(const std::string& text, Table* table, std::string* error) {
  JsonValue document;
  if (!ParseJson(text, &document, error)) return false;
  JsonTable builder(table);
  // An empty array succeeds with no columns and no records; it is ChooseColumn that then finds
  // nothing to choose.
  if (document.kind == JsonValue::kArray) {
    for (const JsonValue& item : document.items) {
      if (item.kind != JsonValue::kObject) {
        *error = LineText(item.line) + "each record of the array must be an object";
        return false;
      }
      TableRecord record;
      record.line = item.line;
      if (!builder.AddFields(item, &record, error)) return false;
      builder.Add(std::move(record));
    }
    return true;
  }
  if (document.kind != JsonValue::kObject) {
    *error = LineText(document.line) + "the file holds neither an array of records nor an object";
    return false;
  }
  // {"a.jpg": [x, y], ...} or {"a.jpg": {"x": ..., "y": ...}, ...}
  builder.AddColumn("name");
  for (const auto& [name, value] : document.members) {
    TableRecord record;
    record.line = value.line;
    record.fields["name"] = name;
    if (value.kind == JsonValue::kArray) {
      if (value.items.size() != 2) {
        *error = LineText(value.line) + "the point of \"" + name + "\" must be [x, y]";
        return false;
      }
      const char* axes[] = {"x", "y"};
      for (int i = 0; i < 2; ++i) {
        std::string field;
        const JsonValue& item = value.items[static_cast<size_t>(i)];
        // A null coordinate leaves its field absent: [null, null] becomes an unlabelled picture,
        // while LabelsOfTable refuses [1, null] because y is empty.
        if (item.kind == JsonValue::kNull) continue;
        if (!FieldText(item, &field)) {
          *error = LineText(item.line) + "the point of \"" + name + "\" must be [x, y]";
          return false;
        }
        record.fields[axes[i]] = field;
      }
      // Listed even when both coordinates were null, so that a file of such points still has its x
      // and y columns.
      builder.AddColumn("x");
      builder.AddColumn("y");
    } else if (value.kind == JsonValue::kObject) {
      if (!builder.AddFields(value, &record, error)) return false;
    } else if (value.kind != JsonValue::kNull) {
      *error = LineText(value.line) + "the label of \"" + name + "\" must be [x, y] or an object";
      return false;
    }
    // A picture mapped to null arrives with only its name and so counts as unlabelled.
    builder.Add(std::move(record));
  }
  return true;
}

}  // namespace

bool ParseTable(const std::string& text, Table* table, std::string* error) {
  *table = Table();
  std::string body = text;
  // The mark has to go before the form is chosen, or its first byte would make a JSON file look
  // like CSV. compare stops at the end of a shorter text, so fewer than three bytes do no harm.
  if (body.compare(0, 3, kByteOrderMark) == 0) body.erase(0, 3);
  // This position only decides the form. The body is passed on with its leading blanks, because
  // cutting them would shift the line numbers in messages.
  const size_t first = body.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) {
    *error = "an empty file: no header line naming the columns";
    return false;
  }
  if (body[first] == '[' || body[first] == '{') return ParseJsonTable(body, table, error);
  return ParseCsvTable(body, table, error);
}

bool ReadTableFile(const std::string& path, Table* table, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code cause;
  // The overload with an error code reports a failure through the status instead of throwing.
  const fs::file_status status = fs::status(path, cause);
  if (!fs::exists(status)) {
    *error = path + ": no such file";
    return false;
  }
  if (!fs::is_regular_file(status)) {
    *error = path + ": not a regular file";
    return false;
  }
  // On failure file_size returns the largest possible value, so cause is looked at first;
  // otherwise an unknown size would be reported as too large. A file of exactly kMaxTableBytes is
  // accepted.
  const std::uintmax_t size = fs::file_size(path, cause);
  if (!cause && size > kMaxTableBytes) {
    *error = path + ": larger than " + std::to_string(kMaxTableBytes >> 20) + " MiB";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  // An empty file copies nothing, which the stream counts as a failure.
  const bool copied = file && (contents << file.rdbuf() || size == 0);
  if (!copied) {
    *error = path + ": cannot be read";
    return false;
  }
  std::string problem;
  if (!ParseTable(contents.str(), table, &problem)) {
    *error = path + ": " + problem;
    return false;
  }
  return true;
}

bool ChooseColumn(const Table& table, const std::string& chosen,
                  const std::vector<std::string>& recognised, const std::string& role,
                  std::string* column, std::string* error) {
  // Returns the column as the table spells it, not as it was asked for, because the records'
  // fields are keyed by that spelling. An empty string means not found.
  auto find = [&](const std::string& wanted) {
    for (const std::string& c : table.columns) {
      if (Lowered(c) == Lowered(wanted)) return c;
    }
    return std::string();
  };
  // A chosen column that is missing is an error and never falls back on the recognised names.
  if (!chosen.empty()) {
    *column = find(chosen);
    if (column->empty()) *error = "no column \"" + chosen + "\" for " + role;
    return !column->empty();
  }
  // The order of the candidates decides, not the order of the columns: with gt_x before x in the
  // list, a table with columns x, gt_x gives gt_x.
  for (const std::string& candidate : recognised) {
    *column = find(candidate);
    if (!column->empty()) return true;
  }
  std::string names;
  for (const std::string& candidate : recognised) names += (names.empty() ? "" : ", ") + candidate;
  *error = "no column for " + role + " (one of " + names + ")";
  return false;
}

bool ParsePixels(const std::string& text, double* value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  // std::from_chars takes a leading minus but not a plus, so the plus is stepped over here.
  if (begin != end && *begin == '+') ++begin;
  const auto result = std::from_chars(begin, end, *value);
  // Each condition refuses something else: the error code an empty text or "ten", the end pointer
  // "12px", and isfinite the "nan" and "inf" that from_chars accepts.
  return result.ec == std::errc() && result.ptr == end && std::isfinite(*value);
}

}  // namespace trellon
