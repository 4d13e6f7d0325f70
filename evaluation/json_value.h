// A small JSON reader for the labels and predictions files researchers bring: the whole grammar
// (objects, arrays, strings with escapes, numbers, true, false, null), each value knowing the line
// it starts on so that a refusal can point into the file. Nesting deeper than kMaxJsonDepth is
// refused rather than followed.
#ifndef TRELLON_EVALUATION_JSON_VALUE_H_
#define TRELLON_EVALUATION_JSON_VALUE_H_

#include <string>
#include <utility>
#include <vector>

namespace trellon {

inline constexpr int kMaxJsonDepth = 64;

struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = kNull;
  int line = 1;  // where the value starts, from 1
  bool boolean = false;
  std::string text;              // a string's contents, or a number as written ("12.5e0")
  std::vector<JsonValue> items;  // an array's
  std::vector<std::pair<std::string, JsonValue>> members;  // an object's, in file order
};

// False with *error ("line 3: a string does not end") for anything but one JSON value, blanks
// around it allowed.
bool ParseJson(const std::string& text, JsonValue* value, std::string* error);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_JSON_VALUE_H_
