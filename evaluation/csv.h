// CSV as RFC 4180 writes it: fields separated by commas, records ended by CRLF on reading or LF as
// we write them, a field quoted with '"' when it holds a comma, a quote, CR or LF, and a quote
// inside a quoted field doubled.
#ifndef TRELLON_EVALUATION_CSV_H_
#define TRELLON_EVALUATION_CSV_H_

#include <string>
#include <vector>

namespace trellon {

using CsvRow = std::vector<std::string>;

// The field as it goes into a record: unchanged, or quoted when it must be.
std::string CsvField(const std::string& text);
// The fields joined by commas and ended by "\n".
std::string CsvRecord(const CsvRow& fields);

// Splits `text` into records; accepts LF and CRLF line ends and a missing final line end, skips
// empty lines between records, and passes over a UTF-8 byte-order mark at the start (spreadsheets
// save CSV with one). Returns false with *error ("line 3: unterminated quoted field") for a quote
// that does not close or stray text after a closing quote. `lines`, when given, receives the line
// each record starts on (from 1), for messages that point into the file.
bool ParseCsv(const std::string& text, std::vector<CsvRow>* rows, std::string* error,
              std::vector<int>* lines = nullptr);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_CSV_H_
