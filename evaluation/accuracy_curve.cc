#include "evaluation/accuracy_curve.h"

#include <algorithm>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "evaluation/distance_report.h"
#include "io/atomic_file.h"

namespace trellon {

namespace {

// Plot area inside the picture, in pixels.
constexpr int kLeft = 70;
constexpr int kRight = kAccuracyPlotWidth - 25;
constexpr int kTop = 68;
constexpr int kBottom = kAccuracyPlotHeight - 60;
constexpr int kDistanceTickStep = 10;  // pixels of distance between x ticks
constexpr int kFractionTicks = 10;     // y ticks at 0.0, 0.1, ..., 1.0

const cv::Scalar kBlack(0, 0, 0);
const cv::Scalar kGrid(225, 225, 225);
const cv::Scalar kCurve(180, 90, 20);
const cv::Scalar kWhite(255, 255, 255);
constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.45;

cv::Point PlotPoint(double distance, double fraction) {
  const double x = kLeft + (kRight - kLeft) * distance / kAccuracyCurveMaxDistance;
  const double y = kBottom - (kBottom - kTop) * fraction;
  return cv::Point(cvRound(x), cvRound(y));
}

// Text centred horizontally on x, its baseline at y.
void CentredText(cv::Mat& image, const std::string& text, int x, int y, double scale) {
  int baseline = 0;
  const cv::Size size = cv::getTextSize(text, kFont, scale, 1, &baseline);
  cv::putText(image, text, cv::Point(x - size.width / 2, y), kFont, scale, kBlack, 1, cv::LINE_AA);
}

void DrawAxes(cv::Mat& image) {
  for (int d = 0; d <= kAccuracyCurveMaxDistance; d += kDistanceTickStep) {
    const cv::Point bottom = PlotPoint(d, 0);
    cv::line(image, PlotPoint(d, 1), bottom, kGrid, 1, cv::LINE_8);
    cv::line(image, bottom, bottom + cv::Point(0, 5), kBlack, 1, cv::LINE_8);
    CentredText(image, std::to_string(d), bottom.x, bottom.y + 20, kFontScale);
  }
  for (int i = 0; i <= kFractionTicks; ++i) {
    const double fraction = static_cast<double>(i) / kFractionTicks;
    const cv::Point left = PlotPoint(0, fraction);
    cv::line(image, left, PlotPoint(kAccuracyCurveMaxDistance, fraction), kGrid, 1, cv::LINE_8);
    cv::line(image, left, left - cv::Point(5, 0), kBlack, 1, cv::LINE_8);
    char label[16];
    std::snprintf(label, sizeof label, "%.1f", fraction);
    cv::putText(image, label, left + cv::Point(-38, 5), kFont, kFontScale, kBlack, 1, cv::LINE_AA);
  }
  cv::line(image, PlotPoint(0, 0), PlotPoint(kAccuracyCurveMaxDistance, 0), kBlack, 1, cv::LINE_8);
  cv::line(image, PlotPoint(0, 0), PlotPoint(0, 1), kBlack, 1, cv::LINE_8);
  CentredText(image, "distance to ground truth (pixels)", (kLeft + kRight) / 2,
              kAccuracyPlotHeight - 18, 0.5);
  cv::putText(image, "fraction of scored pictures", cv::Point(12, kTop - 12), kFont, 0.5, kBlack, 1,
              cv::LINE_AA);
}

}  // namespace

std::vector<double> AccuracyCurve(const std::vector<float>& distances) {
  std::vector<float> sorted = distances;
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> fraction(kAccuracyCurveMaxDistance + 1, 0.0);
  if (sorted.empty()) return fraction;
  for (int d = 0; d <= kAccuracyCurveMaxDistance; ++d) {
    const auto within = std::upper_bound(sorted.begin(), sorted.end(), static_cast<float>(d));
    fraction[d] = static_cast<double>(within - sorted.begin()) / static_cast<double>(sorted.size());
  }
  return fraction;
}

cv::Mat DrawAccuracyCurve(const std::vector<float>& distances) {
  cv::Mat image(kAccuracyPlotHeight, kAccuracyPlotWidth, CV_8UC3, kWhite);
  DrawAxes(image);
  std::string title = "Cumulative error, " + std::to_string(distances.size()) + " scored pictures";
  if (!distances.empty()) {
    title += ", mean " +
             FormatBatchResult(SumDistances(distances), static_cast<int>(distances.size())) + " px";
  }
  CentredText(image, title, kAccuracyPlotWidth / 2, 28, 0.6);
  if (distances.empty()) {
    CentredText(image, "no picture had a ground truth", (kLeft + kRight) / 2, (kTop + kBottom) / 2,
                0.6);
    return image;
  }
  const std::vector<double> fraction = AccuracyCurve(distances);
  std::vector<cv::Point> curve;
  for (int d = 0; d <= kAccuracyCurveMaxDistance; ++d) curve.push_back(PlotPoint(d, fraction[d]));
  cv::polylines(image, curve, false, kCurve, 2, cv::LINE_AA);
  return image;
}

bool WriteAccuracyCurve(const std::string& path, const std::vector<float>& distances,
                        std::error_code* error) {
  std::vector<unsigned char> png;
  try {
    if (!cv::imencode(".png", DrawAccuracyCurve(distances), png)) return false;
  } catch (const cv::Exception&) {
    return false;
  }
  return WriteFileAtomically(path, std::string(png.begin(), png.end()), error);
}

}  // namespace trellon
