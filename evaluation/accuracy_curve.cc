/*
 * Turns lists of per-picture errors into cumulative curves, draws them with OpenCV and stores the
 * drawings as PNG files. The pixel curve and the normalised curve share one path and differ in the
 * DistanceAxis they pass and in how their mean is formatted. A writing function calls its drawing
 * function, which paints the axes and title first and then the curve sampled by CurveOnAxis;
 * WritePng encodes the finished picture. The functions keep no state between calls, so they can be
 * called in any order.
 */
#include "evaluation/accuracy_curve.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "evaluation/distance_report.h"
#include "evaluation/normalised_error.h"
#include "io/atomic_file.h"

namespace trellon {

namespace {

// Plot area inside the picture, in pixels.
constexpr int kLeft = 70;
// With a 640 x 480 picture the plot runs from x = 70 to 615 and from y = 68 to 420, that is 545 x
// 352 pixels.
constexpr int kRight = kAccuracyPlotWidth - 25;
constexpr int kTop = 68;
constexpr int kBottom = kAccuracyPlotHeight - 60;
constexpr int kFractionTicks = 10;  // y ticks at 0.0, 0.1, ..., 1.0

const cv::Scalar kBlack(0, 0, 0);
const cv::Scalar kGrid(225, 225, 225);
const cv::Scalar kCurve(180, 90, 20);
const cv::Scalar kWhite(255, 255, 255);
constexpr int kFont = cv::FONT_HERSHEY_SIMPLEX;
constexpr double kFontScale = 0.45;

// The distance axis of a curve.
struct DistanceAxis {
  double max;          // the axis ends here
  int ticks;           // x ticks at max / ticks apart, 0 included
  int labelEvery;      // every this many ticks carries its value
  const char* format;  // the value's label, printf style
  const char* title;
  const char* unit;  // after the mean in the curve's title
};

const DistanceAxis kPixelAxis = {kAccuracyCurveMaxDistance,           10,   1, "%.0f",
                                 "distance to ground truth (pixels)", " px"};
// Ticks lie 0.025 apart and every second one is labelled, so the labels 0.00, 0.05 .. 0.25 need no
// more than the two decimals of the format.
const DistanceAxis kNormalisedAxis = {
    kNormalisedCurveMax, 10, 2, "%.2f", "distance to ground truth / picture diagonal",
    " of the diagonal"};

// Maps a distance and a fraction to a pixel; the fraction is subtracted because y grows downwards
// in the picture. On the pixel axis, distance 20 and fraction 0.25 give x = 70 + 545 * 0.2 = 179
// and y = 420 - 352 * 0.25 = 332. Nothing is clamped, so callers pass distances within 0 ..
// axis.max.
cv::Point PlotPoint(const DistanceAxis& axis, double distance, double fraction) {
  const double x = kLeft + (kRight - kLeft) * distance / axis.max;
  const double y = kBottom - (kBottom - kTop) * fraction;
  return cv::Point(cvRound(x), cvRound(y));
}

// Text centred horizontally on x, its baseline at y; smaller where it would not fit the picture's
// width with a margin of 8 pixels on each side (a long mean and unit in the normalised title).
void CentredText(cv::Mat& image, const std::string& text, int x, int y, double scale) {
  constexpr int kMargin = 8;
  int baseline = 0;
  cv::Size size = cv::getTextSize(text, kFont, scale, 1, &baseline);
  // At 640 pixels the limit is 624: a text 700 wide at scale 0.6 is redrawn at about 0.535. It is
  // measured again because the centring below needs the new width.
  if (size.width > image.cols - 2 * kMargin) {
    scale *= static_cast<double>(image.cols - 2 * kMargin) / size.width;
    size = cv::getTextSize(text, kFont, scale, 1, &baseline);
  }
  // Centring alone could push a text near an edge out of the picture, so its left end is held
  // between the margins. std::clamp needs the lower bound not to exceed the upper, which holds
  // while the text is at most image.cols - 16 wide.
  const int left = std::clamp(x - size.width / 2, kMargin, image.cols - kMargin - size.width);
  cv::putText(image, text, cv::Point(left, y), kFont, scale, kBlack, 1, cv::LINE_AA);
}

void DrawAxes(cv::Mat& image, const DistanceAxis& axis) {
  for (int i = 0; i <= axis.ticks; ++i) {
    // Computed from i rather than by adding up a step, so rounding does not build up towards the
    // last tick.
    const double d = axis.max * i / axis.ticks;
    const cv::Point bottom = PlotPoint(axis, d, 0);
    cv::line(image, PlotPoint(axis, d, 1), bottom, kGrid, 1, cv::LINE_8);
    cv::line(image, bottom, bottom + cv::Point(0, 5), kBlack, 1, cv::LINE_8);
    // A tick without a label still has its grid line and mark, drawn above.
    if (i % axis.labelEvery != 0) continue;
    char label[16];
    std::snprintf(label, sizeof label, axis.format, d);
    CentredText(image, label, bottom.x, bottom.y + 20, kFontScale);
  }
  for (int i = 0; i <= kFractionTicks; ++i) {
    const double fraction = static_cast<double>(i) / kFractionTicks;
    const cv::Point left = PlotPoint(axis, 0, fraction);
    cv::line(image, left, PlotPoint(axis, axis.max, fraction), kGrid, 1, cv::LINE_8);
    cv::line(image, left, left - cv::Point(5, 0), kBlack, 1, cv::LINE_8);
    char label[16];
    std::snprintf(label, sizeof label, "%.1f", fraction);
    // The text starts 38 pixels left of the axis and its baseline sits 5 below the tick, which
    // puts the digits level with the mark.
    cv::putText(image, label, left + cv::Point(-38, 5), kFont, kFontScale, kBlack, 1, cv::LINE_AA);
  }
  // The black axes come after the grid, whose lines at distance 0 and fraction 0 cover the same
  // pixels in grey.
  cv::line(image, PlotPoint(axis, 0, 0), PlotPoint(axis, axis.max, 0), kBlack, 1, cv::LINE_8);
  cv::line(image, PlotPoint(axis, 0, 0), PlotPoint(axis, 0, 1), kBlack, 1, cv::LINE_8);
  CentredText(image, axis.title, (kLeft + kRight) / 2, kAccuracyPlotHeight - 18, 0.5);
  cv::putText(image, "fraction of scored pictures", cv::Point(12, kTop - 12), kFont, 0.5, kBlack, 1,
              cv::LINE_AA);
}

// The share of `distances` at most axis.max * i / kCurveSamples, for i = 0 .. kCurveSamples.
constexpr int kCurveSamples = 100;
// Sorts a copy once, then finds each share by binary search. For 0, 3, 5, 5, 5.01, 99.99, 100.5,
// 400 and d = 5, upper_bound stops at index 4, giving 4 / 8 = 0.5. The input must hold no NaN,
// which std::sort cannot order.
std::vector<double> CurveOnAxis(const std::vector<float>& distances, const DistanceAxis& axis) {
  std::vector<float> sorted = distances;
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> fraction(kCurveSamples + 1, 0.0);
  // Leaves before the division by the count; the caller still gets kCurveSamples + 1 entries.
  if (sorted.empty()) return fraction;
  for (int i = 0; i <= kCurveSamples; ++i) {
    // Rounded to float like the errors it is compared with. The float nearest 0.1 is slightly
    // above the double 0.1, so without the cast an error of 0.1f would be missed at the sample for
    // 0.1.
    const float d = static_cast<float>(axis.max * i / kCurveSamples);
    const auto within = std::upper_bound(sorted.begin(), sorted.end(), d);
    fraction[i] = static_cast<double>(within - sorted.begin()) / static_cast<double>(sorted.size());
  }
  return fraction;
}

cv::Mat DrawCurveOnAxis(const std::vector<float>& distances, const DistanceAxis& axis,
                        const std::string& mean) {
  cv::Mat image(kAccuracyPlotHeight, kAccuracyPlotWidth, CV_8UC3, kWhite);
  DrawAxes(image, axis);
  std::string title = "Cumulative error, " + std::to_string(distances.size()) + " scored pictures";
  // The mean arrives as formatted text and is ignored when there are no distances.
  if (!distances.empty()) title += ", mean " + mean + axis.unit;
  CentredText(image, title, kAccuracyPlotWidth / 2, 28, 0.6);
  if (distances.empty()) {
    CentredText(image, "no picture had a ground truth", (kLeft + kRight) / 2, (kTop + kBottom) / 2,
                0.6);
    return image;
  }
  const std::vector<double> fraction = CurveOnAxis(distances, axis);
  std::vector<cv::Point> curve;
  for (int i = 0; i <= kCurveSamples; ++i) {
    // Uses the same distance for i as CurveOnAxis does. Errors beyond axis.max have no point of
    // their own but count in the total, so the curve then ends below 1: with 6 of 8 within the
    // range it ends at 0.75.
    curve.push_back(PlotPoint(axis, axis.max * i / kCurveSamples, fraction[i]));
  }
  // The false keeps the line open; a closed one would run from the last point back to the first.
  cv::polylines(image, curve, false, kCurve, 2, cv::LINE_AA);
  return image;
}

// Encodes in memory first, so a failed encoding leaves the file at path untouched. In that case
// *error is not set either; only WriteFileAtomically receives it.
bool WritePng(const std::string& path, const cv::Mat& image, std::error_code* error) {
  std::vector<unsigned char> png;
  try {
    if (!cv::imencode(".png", image, png)) return false;
  } catch (const cv::Exception&) {
    return false;
  }
  return WriteFileAtomically(path, std::string(png.begin(), png.end()), error);
}

}  // namespace

// The index is a whole pixel only because the axis ends at 100 and kCurveSamples is 100; changing
// one without the other breaks that.
std::vector<double> AccuracyCurve(const std::vector<float>& distances) {
  return CurveOnAxis(distances, kPixelAxis);
}

cv::Mat DrawAccuracyCurve(const std::vector<float>& distances) {
  const std::string mean =
      distances.empty()
          ? std::string()
          : FormatBatchResult(SumDistances(distances), static_cast<int>(distances.size()));
  return DrawCurveOnAxis(distances, kPixelAxis, mean);
}

bool WriteAccuracyCurve(const std::string& path, const std::vector<float>& distances,
                        std::error_code* error) {
  return WritePng(path, DrawAccuracyCurve(distances), error);
}

// Entry i stands for 0.0025 * i diagonals, so entry 40 is the share of errors up to 0.1.
std::vector<double> NormalisedAccuracyCurve(const std::vector<float>& errors) {
  return CurveOnAxis(errors, kNormalisedAxis);
}

cv::Mat DrawNormalisedAccuracyCurve(const std::vector<float>& errors) {
  char mean[32];
  std::snprintf(mean, sizeof mean, "%.3f", SummariseNormalisedErrors(errors).mean);
  return DrawCurveOnAxis(errors, kNormalisedAxis, mean);
}

bool WriteNormalisedAccuracyCurve(const std::string& path, const std::vector<float>& errors,
                                  std::error_code* error) {
  return WritePng(path, DrawNormalisedAccuracyCurve(errors), error);
}

cv::Mat DrawNormalisedAccuracyCurves(const std::vector<NamedErrors>& curves) {
  // Colours told apart in print and by most colour-blind readers.
  static const cv::Scalar kColours[] = {{180, 90, 20},   {20, 120, 230}, {60, 160, 40},
                                        {40, 40, 200},   {160, 80, 150}, {40, 170, 200},
                                        {120, 120, 120}, {0, 0, 0},      {200, 160, 60}};
  constexpr int kColourCount = static_cast<int>(std::size(kColours));
  cv::Mat image(kAccuracyPlotHeight, kAccuracyPlotWidth, CV_8UC3, kWhite);
  DrawAxes(image, kNormalisedAxis);
  CentredText(image, "Cumulative normalised error by method", kAccuracyPlotWidth / 2, 28, 0.6);
  for (size_t c = 0; c < curves.size(); ++c) {
    // The colour follows the position in the list, so a curve without errors still uses one up;
    // the tenth curve gets the first colour again.
    const cv::Scalar& colour = kColours[c % kColourCount];
    const std::vector<float>& errors = curves[c].errors;
    char legend[256];
    if (errors.empty()) {
      // A long name is cut off to fit the buffer, together with the text after it.
      std::snprintf(legend, sizeof legend, "%s: no scored picture", curves[c].name.c_str());
    } else {
      std::snprintf(legend, sizeof legend, "%s: mean %.4f", curves[c].name.c_str(),
                    SummariseNormalisedErrors(errors).mean);
      const std::vector<double> fraction = CurveOnAxis(errors, kNormalisedAxis);
      std::vector<cv::Point> curve;
      for (int i = 0; i <= kCurveSamples; ++i) {
        curve.push_back(
            PlotPoint(kNormalisedAxis, kNormalisedAxis.max * i / kCurveSamples, fraction[i]));
      }
      cv::polylines(image, curve, false, colour, 2, cv::LINE_AA);
    }
    // The legend fills the lower right of the plot, where the curves have risen past.
    const cv::Point at(kLeft + (kRight - kLeft) * 2 / 5,
                       kBottom - 12 - 18 * static_cast<int>(curves.size() - 1 - c));
    // The last curve's row has its baseline at y = 408 and each earlier one sits 18 pixels higher,
    // so three curves give 372, 390 and 408 in list order. The sample line is raised 4 pixels to
    // run through the middle of the letters.
    cv::line(image, at + cv::Point(0, -4), at + cv::Point(20, -4), colour, 2, cv::LINE_AA);
    cv::putText(image, legend, at + cv::Point(26, 0), kFont, kFontScale, kBlack, 1, cv::LINE_AA);
  }
  return image;
}

bool WriteNormalisedAccuracyCurves(const std::string& path, const std::vector<NamedErrors>& curves,
                                   std::error_code* error) {
  return WritePng(path, DrawNormalisedAccuracyCurves(curves), error);
}

}  // namespace trellon
