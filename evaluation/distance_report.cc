/*
 * Formats distances as report lines and as a mean. Sum and division stay in single precision; the
 * widening to double only serves printf.
 */
#include "evaluation/distance_report.h"

#include <cstdio>

#include "io/atomic_file.h"

namespace trellon {

std::string FormatDistanceLine(float distance) {
  char text[64];
  // The largest float has 39 digits before the point, so even that line fits the buffer.
  std::snprintf(text, sizeof text, "%.2f \n", static_cast<double>(distance));
  return text;
}

std::string FormatDistanceReport(const std::vector<float>& distances) {
  std::string report;
  for (float d : distances) report += FormatDistanceLine(d);
  return report;
}

bool WriteDistanceReport(const std::string& path, const std::vector<float>& distances,
                         std::error_code* error) {
  return WriteFileAtomically(path, FormatDistanceReport(distances), error);
}

std::string FormatBatchResult(float sum, int count) {
  // Keeps a zero count from reaching the division, where 0/0 would print as a NaN.
  if (count == 0) return kNoScoreText;
  const float mean = sum / static_cast<float>(count);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(mean));
  return text;
}

float SumDistances(const std::vector<float>& distances) {
  float sum = 0.0f;
  for (float d : distances) sum += d;
  return sum;
}

}  // namespace trellon
