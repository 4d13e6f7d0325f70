// The angle constants the pipeline's steps share. Degrees are measured in image coordinates, from
// the +x axis (right) toward the +y axis (down).
#ifndef TRELLON_PIPELINE_ANGLES_H_
#define TRELLON_PIPELINE_ANGLES_H_

namespace trellon {

// pi in double precision: radians become degrees as r * 180 / kPi.
inline constexpr double kPi = 3.141592653589793;
// Radians to degrees in single precision, where a step multiplies by this rounded factor instead.
inline constexpr float kDegreesPerRadian = 57.29579f;

}  // namespace trellon

#endif  // TRELLON_PIPELINE_ANGLES_H_
