#include "evaluation/picture_name.h"

namespace trellon {

namespace {

// Leading quotes are passed over, so that a name that itself starts with a quote before a formula
// character gets one more: writing then reading gives every name back.
bool LooksLikeFormula(const std::string& text) {
  const size_t first = text.find_first_not_of('\'');
  return first != std::string::npos &&
         std::string("=+-@\t\r").find(text[first]) != std::string::npos;
}

}  // namespace

bool IsPictureFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::string CsvFieldOfName(const std::string& name) {
  return LooksLikeFormula(name) ? "'" + name : name;
}

std::string NameFromCsvField(const std::string& field) {
  if (field.size() > 1 && field[0] == '\'' && LooksLikeFormula(field.substr(1))) {
    return field.substr(1);
  }
  return field;
}

}  // namespace trellon
