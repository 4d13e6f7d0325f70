// A record's picture name: the name of a file inside the pictures folder, nothing else, and how it
// is written into a CSV field so that a spreadsheet opening the file shows it instead of running
// it as a formula.
#ifndef TRELLON_EVALUATION_PICTURE_NAME_H_
#define TRELLON_EVALUATION_PICTURE_NAME_H_

#include <string>

namespace trellon {

// True for a name that can only mean a file inside its folder: not empty, no '/', no NUL, and not
// "." or "..". A record whose name is not one (an absolute path, "../secret") is refused, so no
// report ever reads a file outside the pictures folder.
bool IsPictureFileName(const std::string& name);

// The name as a CSV field holds it: a name a spreadsheet would take for a formula (starting with
// '=', '+', '-', '@', a tab or a carriage return, after any single quotes) gets a single quote in
// front, which spreadsheets show as text and NameFromCsvField takes off again.
std::string CsvFieldOfName(const std::string& name);
// The name a field written by CsvFieldOfName holds; a field of an older file comes back as it is.
std::string NameFromCsvField(const std::string& field);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_PICTURE_NAME_H_
