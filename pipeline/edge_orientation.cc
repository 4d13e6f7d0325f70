#include "pipeline/edge_orientation.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "pipeline/angles.h"

namespace trellon {

namespace {

// 1/255 as the single-precision value the intensity scaling uses, widened.
constexpr double kIntensityScale = static_cast<double>(1.0f / 255.0f);
// Inspection display: degrees to gray, 180 degrees shows as mid-grey.
constexpr double kPhaseDisplayScale = 0.002777777777777778;

// Correlation kernels: the negated Sobel derivatives in x (K1) and in y (K2).
const float kHorizontalChange[9] = {1, 0, -1, 2, 0, -2, 1, 0, -1};
const float kVerticalChange[9] = {1, 2, 1, 0, 0, 0, -1, -2, -1};

void SavePhaseBitmap(const cv::Mat& orientation, Inspection* inspection) {
  cv::Mat scaled = orientation.clone();
  scaled *= kPhaseDisplayScale;
  cv::Mat gray;
  scaled.convertTo(gray, CV_8U, 255.0);  // rounds to nearest and saturates, as OpenCV 2.4 did
  inspection->Save("phase.bmp", gray);
}

}  // namespace

int ComputeOrientation(const cv::Mat& input, cv::Mat* output, Inspection* inspection) {
  if (output == nullptr) return 1;
  if (inspection == nullptr) inspection = &NoInspection();
  const int width = input.cols;
  const int height = input.rows;
  output->create(height, width, CV_32FC1);
  if (output->empty()) return 1;

  cv::Mat intensity;
  input.convertTo(intensity, CV_32F, kIntensityScale);
  cv::Mat horizontal, vertical;
  const cv::Mat k1(3, 3, CV_32F, const_cast<float*>(kHorizontalChange));
  const cv::Mat k2(3, 3, CV_32F, const_cast<float*>(kVerticalChange));
  // OpenCV 2.4's 3x3 filter replicated the border; OpenCV 4 defaults to reflect-101, so say so.
  cv::filter2D(intensity, horizontal, CV_32F, k1, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
  cv::filter2D(intensity, vertical, CV_32F, k2, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);

  // Pixels without a full neighbourhood get 0, a valid orientation that the consistency filter may
  // look up near the border (and then clears with its frame).
  output->row(0).setTo(0);
  output->row(height - 1).setTo(0);
  output->col(0).setTo(0);
  output->col(width - 1).setTo(0);

  for (int y = 1; y < height - 1; ++y) {
    const float* p = horizontal.ptr<float>(y);
    const float* q = vertical.ptr<float>(y);
    float* out = output->ptr<float>(y);
    for (int x = 1; x < width - 1; ++x) {
      const float r = static_cast<float>(std::atan2(static_cast<double>(p[x]), -double(q[x])));
      const float d = static_cast<float>(double(r) * 180.0 / kPi);
      out[x] = d >= 0 ? d : d + 180.0f;
    }
  }

  if (inspection->Enabled()) SavePhaseBitmap(*output, inspection);
  return 1;
}

}  // namespace trellon
