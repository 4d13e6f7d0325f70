/*
 * Range-checked decimal parsing; the int form goes through the 64-bit one with int bounds, so its
 * narrowing cast keeps the value.
 */
#include "evaluation/whole_number.h"

#include <cerrno>
#include <cstdlib>

namespace trellon {

bool ParseInt64(const std::string& text, int64_t minimum, int64_t maximum, int64_t* value) {
  // strtoll would skip leading spaces, so they are refused here; "1-2" passes but fails the *end
  // test below.
  if (text.empty() || text.find_first_not_of("0123456789-+") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || number < minimum || number > maximum) return false;
  *value = number;
  return true;
}

bool ParseInt(const std::string& text, int minimum, int maximum, int* value) {
  int64_t number = 0;
  if (!ParseInt64(text, minimum, maximum, &number)) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace trellon
