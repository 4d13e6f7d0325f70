#include "texture/texture_filter_bank.h"

#include <gtest/gtest.h>

#include <cmath>

#include "texture/texture_vote.h"

namespace trellon {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kKernelEpsilon = 1e-5;

// A 320x240 grating whose stripes run at `degrees` (image coordinates, y down), period
// `wavelength` pixels, mean 128, amplitude 60.
cv::Mat Grating(double degrees, double wavelength) {
  cv::Mat gray(kTextureWorkingHeight, kTextureWorkingWidth, CV_32F);
  const double t = degrees * kPi / 180.0;
  for (int y = 0; y < gray.rows; ++y) {
    for (int x = 0; x < gray.cols; ++x) {
      const double across = -x * std::sin(t) + y * std::cos(t);
      gray.at<float>(y, x) = static_cast<float>(128 + 60 * std::cos(2 * kPi * across / wavelength));
    }
  }
  return gray;
}

double AngleBetween(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 180.0);
  return std::min(d, 180.0 - d);
}

TEST(TextureFilterBankTest, KernelsSumToZeroAndHaveUnitNorm) {
  for (double shift : {0.0, 0.25}) {
    for (int k = 0; k < kTextureOrientations; ++k) {
      const cv::Mat kernel = TextureFilterBank::Kernel(k, shift);
      ASSERT_EQ(kernel.type(), CV_32FC2);
      ASSERT_EQ(kernel.size(), cv::Size(kTextureKernelSize, kTextureKernelSize));
      const cv::Scalar sum = cv::sum(kernel);
      EXPECT_NEAR(sum[0], 0.0, kKernelEpsilon) << "k " << k << " shift " << shift;
      EXPECT_NEAR(sum[1], 0.0, kKernelEpsilon) << "k " << k << " shift " << shift;
      EXPECT_NEAR(cv::norm(kernel, cv::NORM_L2), 1.0, kKernelEpsilon) << "k " << k;
    }
  }
}

TEST(TextureFilterBankTest, AGratingGivesItsOrientation) {
  // Between the bank's 15-degree steps the orientation is interpolated; within a degree, but up
  // to 1.5 within 10 degrees of the axes, where the axis-aligned kernels' cut envelopes (25 taps)
  // show.
  const double angles[] = {3,  7.5, 22,   37,    52.5, 66,  81,  84,
                           88, 90,  95.5, 112.5, 127,  143, 158, 172};
  TextureFilterBank bank;
  TextureField field;
  for (double wavelength : {8.0, 16.0}) {  // the two levels' carriers
    for (double angle : angles) {
      bank.Analyse(Grating(angle, wavelength), &field);
      const double nearAxis = std::min(AngleBetween(angle, 0), AngleBetween(angle, 90));
      const double tolerance = nearAxis < 10 ? 1.5 : 1.0;
      // Points well inside the picture, where the mirrored border is out of reach.
      for (const cv::Point at : {cv::Point(40, 30), cv::Point(20, 15), cv::Point(61, 44)}) {
        EXPECT_LE(AngleBetween(field.orientation.at<float>(at), angle), tolerance)
            << "grating at " << angle << " degrees, wavelength " << wavelength << ", field point "
            << at;
        EXPECT_GT(field.confidence.at<float>(at), 0.5f) << angle;
      }
    }
  }
}

TEST(TextureFilterBankTest, AFlatPictureGivesNoConfidentVoter) {
  TextureFilterBank bank;
  TextureField field;
  std::vector<TextureVoter> voters;
  for (float level : {0.0f, 97.0f, 255.0f}) {
    bank.Analyse(cv::Mat(kTextureWorkingHeight, kTextureWorkingWidth, CV_32F, cv::Scalar(level)),
                 &field);
    EXPECT_EQ(cv::countNonZero(field.confidence), 0) << "grey level " << level;
    SelectTextureVoters(field, &voters);
    EXPECT_TRUE(voters.empty()) << "grey level " << level;
  }
}

}  // namespace
}  // namespace trellon
