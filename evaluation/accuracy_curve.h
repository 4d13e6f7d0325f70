// The cumulative error curve of a batch: for each distance d from 0 to 100 pixels, the fraction of
// scored pictures whose estimate lies at most d pixels from its ground truth. Written as
// "VP_Accuracy.png" next to the distance report. The same curve over the normalised error (the
// distance divided by the picture's diagonal, from 0 to 0.25) compares pictures of other sizes.
#ifndef TRELLON_EVALUATION_ACCURACY_CURVE_H_
#define TRELLON_EVALUATION_ACCURACY_CURVE_H_

#include <opencv2/core.hpp>
#include <string>
#include <system_error>
#include <vector>

namespace trellon {

inline constexpr char kAccuracyCurveName[] = "VP_Accuracy.png";
// The curve's range in pixels, sampled at every whole pixel.
inline constexpr int kAccuracyCurveMaxDistance = 100;

// fraction[d] for d = 0 .. kAccuracyCurveMaxDistance: the share (0 to 1) of `distances` that are
// at most d. All zero when `distances` is empty.
std::vector<double> AccuracyCurve(const std::vector<float>& distances);

// The curve with axes, ticks, grid and labels: 8-bit BGR, kAccuracyPlotWidth x kAccuracyPlotHeight.
// Without distances the axes carry a note instead of a curve.
inline constexpr int kAccuracyPlotWidth = 640;
inline constexpr int kAccuracyPlotHeight = 480;
cv::Mat DrawAccuracyCurve(const std::vector<float>& distances);

// Draws the curve and writes it as PNG through a temporary file renamed into place. Returns false
// when the file could not be written.
bool WriteAccuracyCurve(const std::string& path, const std::vector<float>& distances,
                        std::error_code* error = nullptr);

// The normalised curve's range, in diagonals; sampled 100 times.
inline constexpr double kNormalisedCurveMax = 0.25;
std::vector<double> NormalisedAccuracyCurve(const std::vector<float>& errors);
cv::Mat DrawNormalisedAccuracyCurve(const std::vector<float>& errors);
bool WriteNormalisedAccuracyCurve(const std::string& path, const std::vector<float>& errors,
                                  std::error_code* error = nullptr);

// Several normalised curves on one axis, each in its own colour with its name and mean in a legend
// (for comparing methods); a curve without errors is listed as such. More curves than colours
// reuse them.
struct NamedErrors {
  std::string name;
  std::vector<float> errors;
};
cv::Mat DrawNormalisedAccuracyCurves(const std::vector<NamedErrors>& curves);
bool WriteNormalisedAccuracyCurves(const std::string& path, const std::vector<NamedErrors>& curves,
                                   std::error_code* error = nullptr);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_ACCURACY_CURVE_H_
