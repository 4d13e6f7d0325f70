/*
 * Draws the two kinds of estimate mark straight into the caller's picture, so a caller that needs
 * the unmarked pixels must use or copy them first.
 */
#include "estimation/estimate_marks.h"

#include <opencv2/imgproc.hpp>

namespace trellon {

namespace {

constexpr int kEstimateMarkRadius = 8;
const cv::Scalar kEstimateMarkColour(0, 255, 0);  // green (blue, green, red)
constexpr int kFrameMarkRadius = 4;
// The stroke is centred on the radius, so it covers roughly 2.5 to 5.5 pixels from the centre and
// leaves the estimated pixel itself visible.
constexpr int kFrameMarkThickness = 3;
const cv::Scalar kFrameMarkColour = cv::Scalar::all(255);

}  // namespace

void DrawEstimateMark(cv::Mat* picture, const VanishingPoint& estimate) {
  cv::circle(*picture, cv::Point(estimate.x, estimate.y), kEstimateMarkRadius, kEstimateMarkColour,
             cv::FILLED, cv::LINE_8, 0);
}

void DrawFrameMark(cv::Mat* frame, const VanishingPoint& estimate) {
  cv::circle(*frame, cv::Point(estimate.x, estimate.y), kFrameMarkRadius, kFrameMarkColour,
             kFrameMarkThickness, cv::LINE_8, 0);
}

}  // namespace trellon
