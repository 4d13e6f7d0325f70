// VanishingPoint: a pixel position in the image given to Process, x from the left edge, y from the
// top edge, origin at the top-left pixel.
#ifndef TRELLON_PIPELINE_VANISHING_POINT_H_
#define TRELLON_PIPELINE_VANISHING_POINT_H_

#include <cstdint>

namespace trellon {

struct VanishingPoint {
  int32_t x = 0;
  int32_t y = 0;
};

inline bool operator==(const VanishingPoint& a, const VanishingPoint& b) {
  return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const VanishingPoint& a, const VanishingPoint& b) { return !(a == b); }

}  // namespace trellon

#endif  // TRELLON_PIPELINE_VANISHING_POINT_H_
