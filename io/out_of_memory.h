// Telling an allocation that failed from the other errors OpenCV throws, so that a picture that
// does not fit in memory becomes that picture's error rather than the end of the program.
#ifndef TRELLON_IO_OUT_OF_MEMORY_H_
#define TRELLON_IO_OUT_OF_MEMORY_H_

#include <opencv2/core.hpp>

namespace trellon {

// True for OpenCV's "insufficient memory" error: a buffer it could not allocate.
inline bool IsOutOfMemory(const cv::Exception& error) { return error.code == cv::Error::StsNoMem; }

}  // namespace trellon

#endif  // TRELLON_IO_OUT_OF_MEMORY_H_
