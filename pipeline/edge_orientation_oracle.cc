/*
 * Scales the picture to float, filters it once per derivative and puts each inner pixel's pair
 * through atan2.
 */
#include "pipeline/edge_orientation_oracle.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "pipeline/angles.h"

namespace trellon {

float OrientationFromDerivativesPlainly(float p, float q) {
  const float r = static_cast<float>(std::atan2(double(p), -double(q)));
  const float d = static_cast<float>(double(r) * 180.0 / kPi);
  // Folds negative angles up by half a turn: p = -1, q = -1 gives -45, hence 135. NaN fails the
  // comparison and stays NaN.
  return d >= 0 ? d : d + 180.0f;
}

void ComputeOrientationPlainly(const cv::Mat& input, cv::Mat* output) {
  const int width = input.cols;
  const int height = input.rows;
  output->create(height, width, CV_32FC1);
  if (output->empty()) return;

  cv::Mat intensity;
  // Rounded to single precision first; a double 1 / 255 could change last bits.
  input.convertTo(intensity, CV_32F, static_cast<double>(1.0f / 255.0f));
  const float k1[9] = {1, 0, -1, 2, 0, -2, 1, 0, -1};
  const float k2[9] = {1, 2, 1, 0, 0, 0, -1, -2, -1};
  cv::Mat horizontal, vertical;
  cv::filter2D(intensity, horizontal, CV_32F, cv::Mat(3, 3, CV_32F, const_cast<float*>(k1)),
               cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  cv::filter2D(intensity, vertical, CV_32F, cv::Mat(3, 3, CV_32F, const_cast<float*>(k2)),
               cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);

  // The filters also yield border values, from replicated pixels; the loop below leaves those out.
  output->setTo(0);
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      output->at<float>(y, x) =
          OrientationFromDerivativesPlainly(horizontal.at<float>(y, x), vertical.at<float>(y, x));
    }
  }
}

}  // namespace trellon
