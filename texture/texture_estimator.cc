/*
 * Turns a picture into one point by a fixed chain: shrink and gray, filter bank, voters, score
 * grid, peak. The grid works in working-picture coordinates, and only an accepted peak is refined
 * and scaled back. Buffers are members reused between calls, so the accessors describe the latest
 * call.
 */
#include "texture/texture_estimator.h"

#include <opencv2/imgproc.hpp>

namespace trellon {

namespace {

// Gray as 0.299 R + 0.587 G + 0.114 B in floating point, from BGR.
void Gray(const cv::Mat& bgr, cv::Mat* gray) {
  gray->create(bgr.size(), CV_32F);
  for (int y = 0; y < bgr.rows; ++y) {
    const cv::Vec3b* in = bgr.ptr<cv::Vec3b>(y);
    float* out = gray->ptr<float>(y);
    for (int x = 0; x < bgr.cols; ++x) {
      out[x] = 0.114f * in[x][0] + 0.587f * in[x][1] + 0.299f * in[x][2];
    }
  }
}

}  // namespace

cv::Point2f TextureEstimator::WorkingPoint(cv::Point2f p, cv::Size size) {
  // The half pixel moves from pixel centres to edges and back, so that scaling keeps centres in
  // place. In a picture 640 wide, x = 0.5, midway between pixels 0 and 1, becomes 1 * 320 / 640 -
  // 0.5 = 0.
  return cv::Point2f((p.x + 0.5f) * kTextureWorkingWidth / size.width - 0.5f,
                     (p.y + 0.5f) * kTextureWorkingHeight / size.height - 0.5f);
}

cv::Point2f TextureEstimator::PicturePoint(cv::Point2f p, cv::Size size) {
  return cv::Point2f((p.x + 0.5f) * size.width / kTextureWorkingWidth - 0.5f,
                     (p.y + 0.5f) * size.height / kTextureWorkingHeight - 0.5f);
}

TextureEstimate TextureEstimator::Estimate(const cv::Mat& picture) {
  TextureEstimate estimate;
  // Cleared before the early returns, so that an unusable picture does not leave the previous
  // one's voters and scores behind.
  voters_.clear();
  shrunk_ = false;
  score_.release();
  rawScore_.release();
  if (picture.empty() || picture.type() != CV_8UC3) return estimate;
  if (picture.cols < kTextureWorkingWidth || picture.rows < kTextureWorkingHeight) return estimate;

  StageClock clock;
  const cv::Size working(kTextureWorkingWidth, kTextureWorkingHeight);
  if (picture.size() == working) {
    Gray(picture, &gray_);
  } else {
    // Area interpolation averages every picture pixel into the working one (no aliasing of fine
    // texture when shrinking).
    cv::resize(picture, resized_, working, 0, 0, cv::INTER_AREA);
    shrunk_ = true;
    Gray(resized_, &gray_);
  }
  estimate.stages[0].ms = clock.Lap();

  bank_.Analyse(gray_, &field_);
  estimate.stages[1].ms = clock.Lap();

  SelectTextureVoters(field_, &voters_, options_);
  estimate.voters = static_cast<int>(voters_.size());
  vote_.Score(voters_, &score_);
  double rawBest = 0;
  cv::minMaxLoc(score_, nullptr, &rawBest);
  cv::Point2f peak;
  // A deep copy, because the subtraction below changes score_ in place and the chance score is
  // recovered from the difference.
  score_.copyTo(rawScore_);
  if (!voters_.empty() && rawBest > 0) {
    SubtractChanceScore(voters_, &score_);
    TexturePeak(score_, &peak, &estimate.score);
    cv::Point at;
    cv::minMaxLoc(score_, nullptr, nullptr, nullptr, &at);
    // Raw minus remaining score at the peak is what chance alone gave there: a score of 20 over a
    // chance of 10 is a rise of 2. The test for zero avoids the division.
    const float chance = rawScore_.at<float>(at) - score_.at<float>(at);
    estimate.rise = chance > 0 ? estimate.score / chance : 0.0f;
    // A peak below the limit still reports its score and rise, but its point stays (0, 0).
    if (estimate.rise >= options_.minRise) {
      peak = refinement_.Refine(voters_, peak);
      estimate.point = PicturePoint(peak, picture.size());
      estimate.found = true;
    }
  }
  estimate.stages[2].ms = clock.Lap();
  return estimate;
}

}  // namespace trellon
