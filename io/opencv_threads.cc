/*
 * Caps OpenCV's parallel loops at one thread, for the whole process.
 */
#include "io/opencv_threads.h"

#include <opencv2/core/utility.hpp>

namespace trellon {

void KeepOpenCvOnTheCallingThread() { cv::setNumThreads(1); }

}  // namespace trellon
