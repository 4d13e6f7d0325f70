// The one rule for OpenCV's own thread pool against Trellon's threads: in Trellon's programs
// OpenCV works on the thread that calls it, and Trellon's own threads do the parallel work (the
// helpers of one estimate, the workers of a batch). Its pool only competed with them: its threads
// keep spinning a while after each call, on the cores the helpers wait for, and a batch with one
// worker took twice the CPU time for 11 % less wall time. A batch keeps to the rule in any
// process (the Python module's too); the module otherwise leaves OpenCV's setting to its user.
#ifndef TRELLON_IO_OPENCV_THREADS_H_
#define TRELLON_IO_OPENCV_THREADS_H_

namespace trellon {

// cv::setNumThreads(1); the programs call it at start.
void KeepOpenCvOnTheCallingThread();

}  // namespace trellon

#endif  // TRELLON_IO_OPENCV_THREADS_H_
