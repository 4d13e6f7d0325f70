// The normalised error of an estimate, as papers on vanishing points report it: the distance from
// the ground truth divided by the picture's diagonal, so that pictures of other sizes compare. A
// summary over a batch gives its mean and median and the shares within 0.05 and 0.10.
#ifndef TRELLON_EVALUATION_NORMALISED_ERROR_H_
#define TRELLON_EVALUATION_NORMALISED_ERROR_H_

#include <string>
#include <vector>

namespace trellon {

// `distance` pixels in a `width` x `height` picture; 0 for a picture without area.
float NormalisedError(float distance, int width, int height);

struct NormalisedErrorSummary {
  int count = 0;
  double mean = 0;
  double median = 0;      // the middle one, or the mean of the two middle ones
  double withinFive = 0;  // share (0 to 1) at most 0.05
  double withinTen = 0;   // share at most 0.10
};

// The middle value, or the mean of the two middle ones; 0 for none.
double Median(std::vector<double> values);

// All zero for no errors.
NormalisedErrorSummary SummariseNormalisedErrors(const std::vector<float>& errors);

// "normalised error: mean 0.042, median 0.028, 76.7 % within 0.05, 94.2 % within 0.10 (120)"
std::string FormatNormalisedErrorSummary(const NormalisedErrorSummary& summary);

}  // namespace trellon

#endif  // TRELLON_EVALUATION_NORMALISED_ERROR_H_
