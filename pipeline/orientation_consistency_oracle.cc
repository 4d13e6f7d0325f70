/*
 * Scans a square window around each edge pixel, averages the orientation differences inside its
 * rectangle, clears pixels that fail, and finally clears the frame. Decisions read only `edges`,
 * so clearing one pixel in `filtered` cannot change a neighbour's result.
 */
#include "pipeline/orientation_consistency_oracle.h"

#include <algorithm>
#include <cmath>

#include "pipeline/orientation_consistency.h"

namespace trellon {

int FilterByOrientationConsistencyDirect(const cv::Mat& orientation, const cv::Mat& edges,
                                         cv::Mat* filtered, float a, float b) {
  if (edges.empty() || orientation.type() != CV_32FC1 || edges.type() != CV_8UC1 ||
      filtered->type() != CV_8UC1 || orientation.size() != edges.size() ||
      filtered->size() != edges.size()) {
    return 0;
  }
  const int width = edges.cols;
  const int height = edges.rows;
  // The nearest integer to 0.5 + sqrt(a^2 + b^2) * 0.5, each step rounded to single precision.
  const float root = std::sqrt(static_cast<float>(double(a) * a + double(b) * b));
  // For a = 4 and b = 10: sqrt(116) is 10.77, half is 5.39, plus 0.5 is 5.89, so the radius is 6.
  const int radius =
      static_cast<int>(std::nearbyint(0.5 + double(static_cast<float>(double(root) * 0.5))));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (edges.at<uchar>(y, x) == 0) continue;
      const float theta0 = orientation.at<float>(y, x);
      int count = 0;
      float sum = 0;
      // The upper bounds are exclusive, giving offsets -6 to 5 for radius 6. Row-major order fixes
      // the float rounding of the sum.
      for (int j = std::max(y - radius, 0); j < std::min(y + radius, height); ++j) {
        for (int i = std::max(x - radius, 0); i < std::min(x + radius, width); ++i) {
          const cv::Point2f q(static_cast<float>(i), static_cast<float>(j));
          const cv::Point2f p(static_cast<float>(x), static_cast<float>(y));
          if (InOrientedRect(q, p, theta0, a, b) && edges.at<uchar>(j, i) != 0) {
            ++count;
            sum += std::fabs(orientation.at<float>(j, i) - theta0);
          }
        }
      }
      // The count includes the pixel itself with difference 0, so one neighbour 34 degrees away
      // gives a mean of 17 and passes.
      if (count <= 1 || sum / static_cast<float>(count) > kMaxMeanOrientationDifference) {
        filtered->at<uchar>(y, x) = 0;
      }
    }
  }
  const int m = static_cast<int>(b);
  ClearOutsideRect(filtered, m, m, static_cast<int>(static_cast<float>(width) - 2.0f * b),
                   static_cast<int>(static_cast<float>(height) - 2.0f * b));
  return 0;
}

}  // namespace trellon
