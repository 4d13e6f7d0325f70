#include "texture/texture_vote.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace trellon {

namespace {

constexpr float kDegreesPerRadian = 57.2957795f;
// Field points closer to the border than 6 fine-level pixels (3 field pixels) see the mirrored
// padding in much of their kernels' support.
constexpr int kVoterMargin = 3;
// Rescaled confidence above which a pixel votes: about nine in ten pixels of a road picture.
constexpr float kMinVoterConfidence = 0.3f;
// When the confidence hardly varies over the picture (one clean pattern everywhere) rescaling
// would only amplify rounding: then every pixel with any confidence votes.
constexpr float kMinConfidenceRange = 1e-3f;
// A voter supports candidates between these distances (working pixels): nearer ones are its own
// neighbourhood, farther ones lie beyond what a texture patch's orientation can aim at.
constexpr float kMinVoteDistance = 20.0f;
constexpr float kMaxVoteDistance = 140.0f;
// Largest angle (degrees) between a voter's direction and the way to a candidate it supports,
// and the width of the vote's Gaussian fall-off with that angle.
constexpr float kMaxVoteAngle = 15.0f;
constexpr float kVoteAngleSigma = 5.0f;
// Stamps sit at the fine-level pixel centres, 2i + 0.5 in working pixels: within a grid cell of 4
// they lie at 0.5 or 2.5.
constexpr float kVoterOffset = 0.5f;
constexpr int kLevelWidth = kTextureWorkingWidth / 2, kLevelHeight = kTextureWorkingHeight / 2;
// Stamps reach this many cells from the voter's cell, enough for kMaxVoteDistance.
constexpr int kStampReach = static_cast<int>(kMaxVoteDistance / kTextureGridStep) + 1;

}  // namespace

void SelectTextureVoters(const TextureField& field, std::vector<TextureVoter>* voters) {
  voters->clear();
  const cv::Rect inner(kVoterMargin, kVoterMargin, field.confidence.cols - 2 * kVoterMargin,
                       field.confidence.rows - 2 * kVoterMargin);
  if (inner.width <= 0 || inner.height <= 0) return;
  double low = 0, high = 0;
  cv::minMaxLoc(field.confidence(inner), &low, &high);
  if (high <= 0) return;
  const bool even = high - low < kMinConfidenceRange;
  const float threshold =
      even ? 0.0f : static_cast<float>(low + kMinVoterConfidence * (high - low));
  for (int j = inner.y; j < inner.y + inner.height; ++j) {
    const float* confidence = field.confidence.ptr<float>(j);
    const float* orientation = field.orientation.ptr<float>(j);
    for (int i = inner.x; i < inner.x + inner.width; ++i) {
      if (confidence[i] <= threshold) continue;
      voters->push_back({kTextureFieldStep * i + kTextureFieldOrigin,
                         kTextureFieldStep * j + kTextureFieldOrigin, orientation[i], 1.0f});
    }
  }
}

int TextureDirectionBin(float direction) {
  const int bin = static_cast<int>(std::floor(direction / kTextureBinDegrees));
  return std::clamp(bin, 0, kTextureDirectionBins - 1);
}

float TextureVoteFor(float voterX, float voterY, float direction, cv::Point2f candidate) {
  const float dx = candidate.x - voterX, dy = candidate.y - voterY;
  if (dy >= 0) return 0;
  const float distance = std::hypot(dx, dy);
  if (distance < kMinVoteDistance || distance > kMaxVoteDistance) return 0;
  float way = std::atan2(dy, dx) * kDegreesPerRadian;  // -180..0: the candidate is above
  way += 180.0f;
  float angle = std::fabs(way - direction);
  angle = std::fmod(angle, 180.0f);
  angle = std::min(angle, 180.0f - angle);
  if (angle > kMaxVoteAngle) return 0;
  return std::exp(-angle * angle / (2 * kVoteAngleSigma * kVoteAngleSigma));
}

TextureVote::TextureVote() {
  for (int bin = 0; bin < kTextureDirectionBins; ++bin) {
    const float direction = (bin + 0.5f) * kTextureBinDegrees;
    for (int sub = 0; sub < 4; ++sub) {
      // The voter's place within its cell; the cell's own candidate sits at the cell's corner.
      const float ox = kVoterOffset + 2.0f * (sub & 1), oy = kVoterOffset + 2.0f * (sub >> 1);
      Stamp& stamp = stamps_[bin][sub];
      for (int t = -kStampReach; t <= 0; ++t) {
        StampRow row;
        row.rowOffset = t;
        int first = 0, last = -1;
        std::vector<float> values;
        for (int u = -kStampReach; u <= kStampReach; ++u) {
          const cv::Point2f candidate(static_cast<float>(kTextureGridStep * u),
                                      static_cast<float>(kTextureGridStep * t));
          const float vote = TextureVoteFor(ox, oy, direction, candidate);
          values.push_back(vote);
          if (vote > 0) {
            if (last < first) first = u;
            last = u;
          }
        }
        if (last < first) continue;
        row.firstColumn = first;
        row.values.assign(values.begin() + (first + kStampReach),
                          values.begin() + (last + kStampReach + 1));
        stamp.push_back(std::move(row));
      }
    }
    bins_[bin].create(kTextureGridRows, kTextureGridColumns, CV_32F);
  }
}

void TextureVote::Score(const std::vector<TextureVoter>& voters, cv::Mat* score) {
  for (cv::Mat& bin : bins_) bin.setTo(0);
  for (const TextureVoter& voter : voters) {
    // The nearest fine-level pixel centre, 2i + 0.5.
    const int i =
        std::clamp(static_cast<int>(std::lround((voter.x - kVoterOffset) / 2)), 0, kLevelWidth - 1);
    const int j = std::clamp(static_cast<int>(std::lround((voter.y - kVoterOffset) / 2)), 0,
                             kLevelHeight - 1);
    // The candidate at the voter's cell corner (4 * (i / 2), 4 * (j / 2)).
    const int cellColumn = (2 * i) / kTextureGridStep - kTextureGridLeft / kTextureGridStep;
    const int cellRow = (2 * j) / kTextureGridStep;
    const int sub = (i & 1) + 2 * (j & 1);
    const int bin = TextureDirectionBin(voter.direction);
    cv::Mat& votes = bins_[bin];
    for (const StampRow& row : stamps_[bin][sub]) {
      const int r = cellRow + row.rowOffset;
      if (r < 0 || r >= kTextureGridRows) continue;
      const int begin = std::max(0, cellColumn + row.firstColumn);
      const int end = std::min(kTextureGridColumns,
                               cellColumn + row.firstColumn + static_cast<int>(row.values.size()));
      if (begin >= end) continue;
      float* out = votes.ptr<float>(r);
      const float* in = row.values.data() + (begin - cellColumn - row.firstColumn);
      const float w = voter.weight;
      for (int c = begin; c < end; ++c) out[c] += w * in[c - begin];
    }
  }
  score->create(kTextureGridRows, kTextureGridColumns, CV_32F);
  score->setTo(0);
  for (const cv::Mat& votes : bins_) {
    for (int r = 0; r < kTextureGridRows; ++r) {
      const float* in = votes.ptr<float>(r);
      float* out = score->ptr<float>(r);
      for (int c = 0; c < kTextureGridColumns; ++c) {
        if (in[c] > 0) out[c] += std::sqrt(in[c]);
      }
    }
  }
}

bool TexturePeak(const cv::Mat& score, cv::Point2f* point, float* peakScore) {
  double high = 0;
  cv::Point at;
  cv::minMaxLoc(score, nullptr, &high, nullptr, &at);
  *peakScore = static_cast<float>(high);
  if (!(high > 0)) return false;
  // Offset of a parabola's vertex through three samples, in steps; 0 at a border or a plateau.
  const auto refine = [](float before, float centre, float after) {
    const float curvature = before - 2 * centre + after;
    if (!(curvature < 0)) return 0.0f;
    return std::clamp(0.5f * (before - after) / curvature, -0.5f, 0.5f);
  };
  float dx = 0, dy = 0;
  const float centre = score.at<float>(at);
  if (at.x > 0 && at.x + 1 < score.cols) {
    dx = refine(score.at<float>(at.y, at.x - 1), centre, score.at<float>(at.y, at.x + 1));
  }
  if (at.y > 0 && at.y + 1 < score.rows) {
    dy = refine(score.at<float>(at.y - 1, at.x), centre, score.at<float>(at.y + 1, at.x));
  }
  const cv::Point2f cell = TextureCandidate(at.x, at.y);
  *point = cv::Point2f(cell.x + dx * kTextureGridStep, cell.y + dy * kTextureGridStep);
  return true;
}

}  // namespace trellon
