#include "texture/texture_votes_image.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace trellon {

namespace {

// Scores below this share of the largest stay uncoloured, so the picture shows through.
constexpr double kShownScoreShare = 0.5;
// How much of the picture shows under the heat map.
constexpr double kPictureShare = 0.5;

}  // namespace

cv::Mat DrawTextureVotes(const cv::Mat& picture, const cv::Mat& scoreMap,
                         const TextureEstimate& estimate) {
  if (picture.empty() || picture.type() != CV_8UC3) return cv::Mat();
  cv::Mat image = picture * kPictureShare;
  if (!scoreMap.empty()) {
    double high = 0;
    cv::minMaxLoc(scoreMap, nullptr, &high);
    if (high > 0) {
      // The grid covers x 12..308 and y 0..216 of the working picture, one cell per 4 pixels.
      cv::Mat grid(kTextureWorkingHeight, kTextureWorkingWidth, CV_32F, cv::Scalar(0));
      cv::Mat cells;
      cv::resize(scoreMap, cells, cv::Size(), kTextureGridStep, kTextureGridStep, cv::INTER_LINEAR);
      const int x0 = kTextureGridLeft - kTextureGridStep / 2;
      const int y0 = 0;
      const cv::Rect into(x0, y0, std::min(cells.cols, grid.cols - x0),
                          std::min(cells.rows, grid.rows - y0));
      cells(cv::Rect(0, 0, into.width, into.height)).copyTo(grid(into));
      cv::Mat resized, levels, colours, mask;
      cv::resize(grid, resized, picture.size(), 0, 0, cv::INTER_LINEAR);
      resized.convertTo(levels, CV_8U, 255.0 / high);
      cv::applyColorMap(levels, colours, cv::COLORMAP_JET);
      cv::compare(resized, kShownScoreShare * high, mask, cv::CMP_GT);
      cv::Mat blended;
      cv::addWeighted(colours, 1.0 - kPictureShare, picture, kPictureShare, 0, blended);
      blended.copyTo(image, mask);
    }
  }
  if (estimate.found) {
    const int radius = std::max(3, static_cast<int>(std::lround(picture.cols / 64.0)));
    cv::circle(image,
               cv::Point(static_cast<int>(std::lround(estimate.point.x)),
                         static_cast<int>(std::lround(estimate.point.y))),
               radius, cv::Scalar(0, 255, 0), 2, cv::LINE_AA);
  }
  return image;
}

}  // namespace trellon
