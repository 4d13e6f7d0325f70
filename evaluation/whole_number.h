// Whole numbers read from text: the batch's --jobs, --shard and --max-pixels, and the record CSV's
// fields.
#ifndef TRELLON_EVALUATION_WHOLE_NUMBER_H_
#define TRELLON_EVALUATION_WHOLE_NUMBER_H_

#include <cstdint>
#include <string>

namespace trellon {

// A whole decimal number in [minimum, maximum], nothing else in the text.
bool ParseInt(const std::string& text, int minimum, int maximum, int* value);
bool ParseInt64(const std::string& text, int64_t minimum, int64_t maximum, int64_t* value);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_WHOLE_NUMBER_H_
