/*
 * Paints what an estimate found over its picture in layers, each on top of the last: the halved
 * picture, a blue tint from the likeness map, then borders and ring. An empty map or an estimate
 * not found just leaves its layer out.
 */
#include "surface/surface_image.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace trellon {

namespace {

// How much of the picture shows under the tint.
constexpr double kPictureShare = 0.5;

cv::Point Whole(float x, float y) {
  return cv::Point(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

}  // namespace

cv::Mat DrawSurface(const cv::Mat& picture, const cv::Mat& likeness,
                    const SurfaceEstimate& estimate) {
  if (picture.empty() || picture.type() != CV_8UC3) return cv::Mat();
  cv::Mat image = picture * kPictureShare;
  if (!likeness.empty()) {
    // Likeness 0..1 adds up to half the full blue: the surface shows, its sides stay dark.
    cv::Mat alike, resized;
    // Clamped before enlarging, so unlike neighbours count as 0: halfway between +1 and -1 the
    // blend is 0.5, not 0.
    cv::max(likeness, 0.0f, alike);
    cv::resize(alike, resized, picture.size(), 0, 0, cv::INTER_LINEAR);
    cv::Mat blue;
    // Likeness 0.5 becomes 64, so a blue of 200, halved to 100, ends at 164.
    resized.convertTo(blue, CV_8U, 128.0);
    cv::Mat zero = cv::Mat::zeros(picture.size(), CV_8U);
    cv::Mat tint;
    cv::merge(std::vector<cv::Mat>{blue, zero, zero}, tint);
    image += tint;
  }
  if (estimate.found) {
    const int thickness = std::max(1, static_cast<int>(std::lround(picture.cols / 320.0)));
    const cv::Point apex = Whole(estimate.point.x, estimate.point.y);
    // Border ends may lie outside the image; cv::line clips them.
    const cv::Point left = Whole(estimate.leftBorder[2], estimate.leftBorder[3]);
    const cv::Point right = Whole(estimate.rightBorder[2], estimate.rightBorder[3]);
    const cv::Scalar yellow(0, 255, 255);
    cv::line(image, apex, left, yellow, thickness, cv::LINE_AA);
    cv::line(image, apex, right, yellow, thickness, cv::LINE_AA);
    const int radius = std::max(3, static_cast<int>(std::lround(picture.cols / 64.0)));
    cv::circle(image, apex, radius, cv::Scalar(0, 255, 0), 2, cv::LINE_AA);
  }
  return image;
}

}  // namespace trellon
