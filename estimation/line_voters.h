// The edge method's long-line pixels as voters of the texture vote (texture_vote.h), so that the
// lines and the texture can be scored on one map. Each pixel weighs the length it covers in
// working pixels, sqrt(sx * sy) for the picture-to-working scale factors, so a line weighs the
// same at every picture size; pixels in the same 4x4 cell of the vote's grid whose directions
// fall in the same 15-degree class merge into one voter (mean position, mean direction, summed
// weight): a few hundred voters in place of a few thousand pixels, voting as the pixels do.
#ifndef TRELLON_ESTIMATION_LINE_VOTERS_H_
#define TRELLON_ESTIMATION_LINE_VOTERS_H_

#include <opencv2/core.hpp>
#include <vector>

#include "texture/texture_vote.h"

namespace trellon {

class LineVoters {
 public:
  // `longLine`: CV_8U, non-zero on the long-line pixels; `orientation`: CV_32F of the same size,
  // each pixel's edge direction in degrees 0..180. Directions are mapped through the
  // picture-to-working scaling. None when either map is missing or of another type or size.
  void Collect(const cv::Mat& longLine, const cv::Mat& orientation,
               std::vector<TextureVoter>* voters);

 private:
  struct Slot {
    float x = 0, y = 0, direction = 0, weight = 0;
  };
  std::vector<Slot> slots_;  // by cell and direction class; all zero between calls
  std::vector<int> used_;    // the slots filled by the current call
  std::vector<float> columnX_, rowY_;
};

}  // namespace trellon

#endif  // TRELLON_ESTIMATION_LINE_VOTERS_H_
