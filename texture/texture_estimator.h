// TextureEstimator: the vanishing point from the orientation of the picture's texture.
//
// The picture is resized to 320x240 (area interpolation), turned gray, analysed by the oriented
// filter bank (texture_filter_bank.h); its confident pixels vote for candidates above them along
// their orientation (texture_vote.h) and the best-scored candidate, refined, is the estimate,
// scaled back to the picture's pixels. The kernels' spectra and the vote's stamps are made once,
// by the constructor; an estimator keeps its buffers between pictures. Not thread-safe: one
// estimator per thread. Coordinates: x from the left, y from the top, pixel centres at whole
// numbers.
#ifndef TRELLON_TEXTURE_TEXTURE_ESTIMATOR_H_
#define TRELLON_TEXTURE_TEXTURE_ESTIMATOR_H_

#include <opencv2/core.hpp>
#include <vector>

#include "texture/texture_filter_bank.h"
#include "texture/texture_vote.h"
#include "timing/stage_times.h"

namespace trellon {

// The steps of one estimate, as TextureEstimate::stages names them.
inline constexpr char kTexturePrepareStage[] = "texture_prepare";         // resize and gray
inline constexpr char kTextureFilterBankStage[] = "texture_filter_bank";  // DFTs, orientation
// Voter selection, stamp vote, chance score, peak and its refinement.
inline constexpr char kTextureVoteStage[] = "texture_vote";

struct TextureEstimate {
  cv::Point2f point;  // in the picture's pixels; (0, 0) when not found
  // The grid peak's score above chance (texture_vote.h: SubtractChanceScore); 0 or less for a
  // picture whose textures converge nowhere.
  float score = 0;
  // How far the grid peak rises above its chance score: score / chance there; 0 without a peak.
  float rise = 0;
  // False when no pixel voted, no candidate got a vote, the picture is smaller than the working
  // picture in either direction (kTextureWorkingWidth x kTextureWorkingHeight: its texture would
  // be made up by the enlargement), or the peak rises less than minRise above chance:
  // never a made-up point.
  bool found = false;
  int voters = 0;  // confident field points that voted
  // The three steps above, in that order, with their milliseconds; 0 for those a picture the
  // estimator could not use did not reach.
  StageTimes stages = {{kTexturePrepareStage}, {kTextureFilterBankStage}, {kTextureVoteStage}};
};

// The least rise above chance (TextureEstimate::rise) that counts as a meeting point of the
// picture's textures, by default (TextureOptions::minRise). A checkerboard, whose straight rows
// vote for nothing in particular, rises 0.04 above chance; the least of every real and rendered
// picture measured, a road in haze, 0.11.
inline constexpr float kMinTextureRise = TextureOptions().minRise;

class TextureEstimator {
 public:
  // `options` must be valid (TextureOptions::IsValid).
  explicit TextureEstimator(const TextureOptions& options = TextureOptions()) : options_(options) {}
  const TextureOptions& options() const { return options_; }

  // `picture`: 8-bit BGR (3 channels), at least 320x240. Anything else (empty, another type,
  // smaller) gives found false.
  TextureEstimate Estimate(const cv::Mat& picture);

  // The latest estimate's candidate scores above chance: CV_32F, 54 rows x 74 columns; candidate
  // (c, r) sits at TextureCandidate(c, r) in the working picture. Empty before the first estimate
  // and after a picture it could not use.
  const cv::Mat& scoreMap() const { return score_; }
  // The same before the chance score was subtracted (sum over bins of sqrt(votes)).
  const cv::Mat& rawScoreMap() const { return rawScore_; }
  // The latest estimate's voters, in working-picture coordinates.
  const std::vector<TextureVoter>& voters() const { return voters_; }
  // The latest estimate's picture shrunk to the working picture (area interpolation, 8-bit BGR);
  // empty when that picture was the working picture's size already or could not be used.
  cv::Mat workingPicture() const { return shrunk_ ? resized_ : cv::Mat(); }
  // The latest estimate's orientation field (80x60, texture_filter_bank.h).
  const TextureField& field() const { return field_; }

  // The refinement of the latest estimate's point, to score its window again with more voters
  // (TexturePeakRefinement::RefineWith). Only meaningful after an estimate that was found.
  TexturePeakRefinement& refinement() { return refinement_; }

  // Between a picture of `size` and the 320x240 working picture (pixel centres kept in place).
  static cv::Point2f WorkingPoint(cv::Point2f picturePoint, cv::Size size);
  static cv::Point2f PicturePoint(cv::Point2f workingPoint, cv::Size size);

 private:
  TextureOptions options_;
  TextureFilterBank bank_;
  TextureVote vote_;
  TexturePeakRefinement refinement_;
  bool shrunk_ = false;  // resized_ holds the latest estimate's picture
  cv::Mat resized_, gray_, score_, rawScore_;
  TextureField field_;
  std::vector<TextureVoter> voters_;
};

}  // namespace trellon

#endif  // TRELLON_TEXTURE_TEXTURE_ESTIMATOR_H_
