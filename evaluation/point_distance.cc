#include "evaluation/point_distance.h"

#include <cmath>
#include <cstdint>

namespace trellon {

float PointDistance(int ax, int ay, int bx, int by) {
  // 64-bit differences: points read from a file may lie anywhere in the 32-bit range.
  const float dx = static_cast<float>(int64_t{ax} - bx);
  const float dy = static_cast<float>(int64_t{ay} - by);
  const float s = dx * dx + dy * dy;
  return std::sqrt(s);
}

float LabelDistance(double gx, double gy, int bx, int by) {
  const float dx = static_cast<float>(gx - bx);
  const float dy = static_cast<float>(gy - by);
  const float s = dx * dx + dy * dy;
  return std::sqrt(s);
}

}  // namespace trellon
