// The batch's distance report "VP_Distance.txt" (one "%.2f \n" line per scored picture, in list
// order, no header) and its mean (single-precision sum in scoring order divided by the count,
// shown as "%.2f").
#ifndef TRELLON_EVALUATION_DISTANCE_REPORT_H_
#define TRELLON_EVALUATION_DISTANCE_REPORT_H_

#include <string>
#include <system_error>
#include <vector>

namespace trellon {

inline constexpr char kDistanceReportName[] = "VP_Distance.txt";
// Shown in place of the mean when a batch scored no picture (the mean is undefined then).
inline constexpr char kNoScoreText[] = "none";

// "5.00 \n" for 5.0f.
std::string FormatDistanceLine(float distance);
std::string FormatDistanceReport(const std::vector<float>& distances);
// Writes the report through a temporary file renamed into place, so a failed write never leaves a
// half-written report over a good one. Returns false when the file could not be written.
bool WriteDistanceReport(const std::string& path, const std::vector<float>& distances,
                         std::error_code* error = nullptr);

// The batch result: sum / count in single precision, "%.2f"; kNoScoreText when count is 0.
std::string FormatBatchResult(float sum, int count);
// The same sum the dialog keeps: single-precision additions in order.
float SumDistances(const std::vector<float>& distances);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_DISTANCE_REPORT_H_
