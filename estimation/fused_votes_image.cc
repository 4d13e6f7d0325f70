/*
 * Lays the fusion's evidence over the texture image in a fixed order: yellow lines, then the red
 * ring, then the white cross, so the later marks stay visible where they overlap.
 */
#include "estimation/fused_votes_image.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "texture/texture_votes_image.h"

namespace trellon {

namespace {

cv::Point WholePixel(cv::Point2f point) {
  return cv::Point(static_cast<int>(std::lround(point.x)), static_cast<int>(std::lround(point.y)));
}

}  // namespace

cv::Mat DrawFusedVotes(const cv::Mat& picture, const cv::Mat& map, const TextureEstimate& texture,
                       bool edgesFound, cv::Point2f edgesPoint, const FusedEstimate& fused) {
  cv::Mat image = DrawTextureVotes(picture, map, texture);  // the map and the green texture ring
  if (image.empty()) return image;
  // Scales with the width: 320 columns give 5, and the floor of 3 takes over below 160 columns.
  const int radius = std::max(3, static_cast<int>(std::lround(picture.cols / 64.0)));
  for (const cv::Vec4f& line : fused.crossingLines) {
    cv::line(image, WholePixel({line[0], line[1]}), WholePixel({line[2], line[3]}),
             cv::Scalar(0, 255, 255), 1);
  }
  if (edgesFound) {
    cv::circle(image, WholePixel(edgesPoint), radius, cv::Scalar(0, 0, 255), 2, cv::LINE_AA);
  }
  if (fused.found) {
    // The arms are one radius long and a single pixel wide, so a ring around the same point still
    // shows.
    cv::drawMarker(image, WholePixel(fused.point), cv::Scalar(255, 255, 255), cv::MARKER_CROSS,
                   2 * radius, 1, cv::LINE_AA);
  }
  return image;
}

}  // namespace trellon
