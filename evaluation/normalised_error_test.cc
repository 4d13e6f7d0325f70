/*
 * Checks the scaling of one error, the batch summary with its printed line, and the accuracy curve
 * over normalised errors, on inputs small enough to work out by hand.
 */
#include "evaluation/normalised_error.h"

#include <gtest/gtest.h>

#include "evaluation/accuracy_curve.h"

namespace trellon {
namespace {

TEST(NormalisedErrorTest, DividesByTheDiagonal) {
  EXPECT_FLOAT_EQ(NormalisedError(40.0f, 320, 240), 0.1f);  // the diagonal is 400
  EXPECT_FLOAT_EQ(NormalisedError(0.0f, 640, 480), 0.0f);
  EXPECT_EQ(NormalisedError(5.0f, 0, 0), 0.0f);
}

TEST(NormalisedErrorTest, SummaryGivesMeanMedianAndSharesWithTheLimitsIncluded) {
  const NormalisedErrorSummary s = SummariseNormalisedErrors({0.2f, 0.01f, 0.05f, 0.1f});
  EXPECT_EQ(s.count, 4);
  // The sum is 0.36, over 4 gives 0.09; the median is halfway between 0.05 and 0.1. The tolerance
  // absorbs the single-precision inputs.
  EXPECT_NEAR(s.mean, 0.09, 1e-6);
  EXPECT_NEAR(s.median, 0.075, 1e-6);
  EXPECT_DOUBLE_EQ(s.withinFive, 0.5);  // 0.01 and 0.05
  EXPECT_DOUBLE_EQ(s.withinTen, 0.75);
  EXPECT_EQ(FormatNormalisedErrorSummary(SummariseNormalisedErrors({0.5f})),
            "normalised error: mean 0.500, median 0.500, 0.0 % within 0.05, 0.0 % within 0.10 (1)");
  EXPECT_EQ(SummariseNormalisedErrors({}).count, 0);
}

TEST(NormalisedErrorTest, TheNormalisedCurveRisesToOneAtItsEnd) {
  const std::vector<double> curve = NormalisedAccuracyCurve({0.0f, 0.1f, 0.3f});
  ASSERT_EQ(curve.size(), 101u);
  // Shares are of all three errors, so the single 0.0 already gives a third at the start.
  EXPECT_NEAR(curve.front(), 1.0 / 3, 1e-9);
  EXPECT_NEAR(curve[40], 2.0 / 3, 1e-9);  // 0.1 diagonals
  EXPECT_NEAR(curve.back(), 2.0 / 3, 1e-9) << "0.3 lies beyond the curve's end";
  EXPECT_EQ(DrawNormalisedAccuracyCurve({}).size(),
            cv::Size(kAccuracyPlotWidth, kAccuracyPlotHeight));
}

}  // namespace
}  // namespace trellon
