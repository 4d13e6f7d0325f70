/*
 * Writes rows as CSV text and reads such text back into rows. Writing quotes a field only when a
 * comma, quote or line end in it would be misread. Reading is one pass over the bytes, steered by
 * whether a quoted field is open or has just closed, and it stops at the first broken quote.
 */
#include "evaluation/csv.h"

namespace trellon {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvRecord(const CsvRow& fields) {
  std::string record;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    record += CsvField(fields[i]);
  }
  return record + "\n";
}

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

}  // namespace

bool ParseCsv(const std::string& text, std::vector<CsvRow>* rows, std::string* error,
              std::vector<int>* lines) {
  rows->clear();
  if (lines != nullptr) lines->clear();
  CsvRow row;
  std::string field;
  bool inQuotes = false;
  bool afterQuote = false;  // a quoted field just closed: only ',' or a line end may follow
  bool rowStarted = false;
  int line = 1;
  int quoteLine = 1;  // where the open quoted field began
  int rowLine = 1;    // where the record being read began
  auto endRow = [&] {
    if (lines != nullptr) lines->push_back(rowLine);
    row.push_back(field);
    field.clear();
    rows->push_back(row);
    row.clear();
    rowStarted = false;
    afterQuote = false;
  };
  // The array's size counts its ending zero byte, so 4 - 1 = 3 bytes are skipped.
  const size_t start = text.rfind(kByteOrderMark, 0) == 0 ? sizeof kByteOrderMark - 1 : 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (inQuotes) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        inQuotes = false;
        afterQuote = true;
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == ',') {
      row.push_back(field);
      field.clear();
      afterQuote = false;
      rowStarted = true;
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      if (c == '\r') ++i;
      // A blank line meets none of the three conditions and gives no record, while a line holding
      // just "" gives one empty field.
      if (rowStarted || !field.empty() || afterQuote) endRow();
      ++line;
      rowLine = line;
    } else if (afterQuote) {
      *error = "line " + std::to_string(line) + ": text after a closing quote";
      return false;
    } else if (c == '"' && field.empty()) {
      inQuotes = true;
      quoteLine = line;
      rowStarted = true;
    } else {
      // A quote after other text, as in a"b, is kept as it is, and so is a CR with no LF after it.
      field += c;
      rowStarted = true;
    }
  }
  if (inQuotes) {
    *error = "line " + std::to_string(quoteLine) + ": unterminated quoted field";
    return false;
  }
  if (rowStarted || !field.empty() || afterQuote) endRow();
  return true;
}

}  // namespace trellon
