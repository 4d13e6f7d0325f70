// The line segment detector's failures as C++ exceptions. The detector ends the process on any
// failure (its fatal error routine); while a ThrowingDetectorErrors lives, a failure on its thread
// throws DetectorError with the detector's message instead, so that the one picture it was
// working on fails and the program goes on. With the estimator's fixed settings only exhausted
// memory makes the detector fail. What the detector had allocated for that picture is not freed.
#ifndef TRELLON_PIPELINE_DETECTOR_ERRORS_H_
#define TRELLON_PIPELINE_DETECTOR_ERRORS_H_

#include <stdexcept>
#include <string>

namespace trellon {

// "line segment detector: not enough memory."
struct DetectorError : std::runtime_error {
  explicit DetectorError(const std::string& message) : std::runtime_error(message) {}
};

// Detector failures throw DetectorError on this thread while it lives; the previous handler is
// restored after.
class ThrowingDetectorErrors {
 public:
  ThrowingDetectorErrors();
  ~ThrowingDetectorErrors();
  ThrowingDetectorErrors(const ThrowingDetectorErrors&) = delete;
  ThrowingDetectorErrors& operator=(const ThrowingDetectorErrors&) = delete;

 private:
  void (*previous_)(const char* message);  // the detector's fatal_error_handler
};

}  // namespace trellon

#endif  // TRELLON_PIPELINE_DETECTOR_ERRORS_H_
