/*
 * Scales pixel errors by the picture's diagonal and condenses a batch of them into a mean, a
 * median and two shares. The summary sorts one double-precision copy, then reads the median and
 * both shares from it; the formatter turns the result into a line of text.
 */
#include "evaluation/normalised_error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace trellon {

namespace {
constexpr double kCloseShare = 0.05;
constexpr double kNearShare = 0.10;
}  // namespace

float NormalisedError(float distance, int width, int height) {
  const double diagonal = std::hypot(static_cast<double>(width), static_cast<double>(height));
  return diagonal > 0 ? static_cast<float>(distance / diagonal) : 0.0f;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // An even n is at least 2 here, so n / 2 - 1 stays in range.
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

NormalisedErrorSummary SummariseNormalisedErrors(const std::vector<float>& errors) {
  NormalisedErrorSummary summary;
  if (errors.empty()) return summary;
  std::vector<double> sorted(errors.begin(), errors.end());
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  summary.count = static_cast<int>(n);
  summary.mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / n;
  summary.median = Median(sorted);
  // Errors are single precision: 0.05f, a hair above 0.05, is within 0.05.
  const auto share = [&](double limit) {
    const double bound = static_cast<float>(limit);
    // upper_bound steps past errors equal to the bound, so they count as within: for 0.01, 0.05,
    // 0.1, 0.2 and limit 0.05 it stops at index 2, giving 2 / 4 = 0.5.
    return static_cast<double>(std::upper_bound(sorted.begin(), sorted.end(), bound) -
                               sorted.begin()) /
           n;
  };
  summary.withinFive = share(kCloseShare);
  summary.withinTen = share(kNearShare);
  return summary;
}

std::string FormatNormalisedErrorSummary(const NormalisedErrorSummary& s) {
  char text[160];
  std::snprintf(text, sizeof text,
                "normalised error: mean %.3f, median %.3f, %.1f %% within 0.05, %.1f %% within "
                "0.10 (%d)",
                s.mean, s.median, 100 * s.withinFive, 100 * s.withinTen, s.count);
  return text;
}

}  // namespace trellon
