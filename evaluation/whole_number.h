// Whole numbers read from text: the batch's --jobs and --shard, and the record CSV's fields.
#ifndef TRELLON_EVALUATION_WHOLE_NUMBER_H_
#define TRELLON_EVALUATION_WHOLE_NUMBER_H_

#include <string>

namespace trellon {

// A whole decimal number in [minimum, maximum], nothing else in the text.
bool ParseInt(const std::string& text, int minimum, int maximum, int* value);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_WHOLE_NUMBER_H_
