// The direction from a vote candidate to a support point, as the vote rounds it, and a table of
// those directions kept from one vote to the next.
//
// Conventions: the point lies dx columns right of the candidate (negative: left) and dy >= 0 rows
// below it; the direction is in degrees from the +x axis toward the +y axis (down), 0..180.
#ifndef TRELLON_PIPELINE_DIRECTION_TABLE_H_
#define TRELLON_PIPELINE_DIRECTION_TABLE_H_

#include <cmath>
#include <vector>

#include "pipeline/angles.h"

namespace trellon {

// 0 for the candidate's own position; otherwise atan2(dy, dx) in radians rounded to single
// precision, times 57.29579f rounded to single precision, plus 360 when negative.
inline float VoteDirection(int dx, int dy) {
  if (dx == 0 && dy == 0) return 0;
  const float theta =
      static_cast<float>(std::atan2(double(float(dy)), double(float(dx)))) * kDegreesPerRadian;
  return theta < 0 ? theta + 360 : theta;
}

// VoteDirection of every offset within one picture size (|dx| < width, 0 <= dy < rows), each
// computed on its first use and kept: the vote's exact tests ask for the same offsets picture
// after picture, and a look-up is much cheaper than an atan2. Not thread-safe; one per estimator.
class DirectionTable {
 public:
  // Keeps what the table holds when the size is the one it has; otherwise starts an empty table.
  // Sizes whose table would pass 64 MB compute every direction instead.
  void Fit(int width, int rows);

  float operator()(int dx, int dy) {
    if (table_.empty()) return VoteDirection(dx, dy);
    float& entry = table_[static_cast<size_t>(dy) * stride_ + (dx + width_ - 1)];
    if (std::isnan(entry)) entry = VoteDirection(dx, dy);
    return entry;
  }

 private:
  int width_ = 0;
  int rows_ = 0;
  size_t stride_ = 0;
  std::vector<float> table_;  // NaN where not computed yet
};

}  // namespace trellon

#endif  // TRELLON_PIPELINE_DIRECTION_TABLE_H_
