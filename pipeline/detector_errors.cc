/*
 * Installs a throwing handler and later puts back the saved one, so nested guards must end in
 * reverse order.
 */
#include "pipeline/detector_errors.h"

#include "lsd/containers.h"

namespace trellon {

namespace {

// Leaves only by exception, so control never returns to the detector code that failed.
[[noreturn]] void ThrowDetectorError(const char* message) {
  throw DetectorError(std::string("line segment detector: ") + message);
}

}  // namespace

ThrowingDetectorErrors::ThrowingDetectorErrors()
    : previous_(set_fatal_error_handler(ThrowDetectorError)) {}

ThrowingDetectorErrors::~ThrowingDetectorErrors() { set_fatal_error_handler(previous_); }

}  // namespace trellon
