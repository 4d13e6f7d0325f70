#include "texture/texture_vote.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>

namespace trellon {

namespace {

constexpr float kDegreesPerRadian = 57.2957795f;
// Field points closer to the border than 6 fine-level pixels (3 field pixels) see the mirrored
// padding in much of their kernels' support.
constexpr int kVoterMargin = 3;
// When the confidence hardly varies over the picture (one clean pattern everywhere) rescaling
// would only amplify rounding: then every pixel with any confidence votes.
constexpr float kMinConfidenceRange = 1e-3f;
constexpr float kMinVoteDistance = kTextureMinVoteDistance;
constexpr float kMaxVoteDistance = kTextureMaxVoteDistance;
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

// The refinement's window: points kRefineStep pixels apart, up to kRefineHalf steps from the grid
// peak in x and in y, so 12 pixels, three grid steps: the grid peak's reach bias on walkway
// scenes is 3 to 7 pixels; a window of 8 gained less on the rendered scenes, one of 16 more there
// but less on real roads. A parabola places the point between them.
constexpr int kRefineStep = 2;
constexpr int kRefineHalf = 6;
constexpr int kRefineRadius = kRefineStep * kRefineHalf;
constexpr int kRefineSide = 2 * kRefineHalf + 1;
// Table entries for the vote as a function of sin^2 of the angle, 0 .. sin^2(15 degrees).
constexpr int kSineTableSize = 4096;

float VoteForAngle(float angle) {
  return std::exp(-angle * angle / (2 * kVoteAngleSigma * kVoteAngleSigma));
}

// A voter's vote integrated over all directions, divided by the 180 degrees they span: the vote
// a candidate within reach gets from it by chance. Integrated once, on first use.
float MeanVote() {
  static const float meanVote = [] {
    double integral = 0;
    for (float angle = -kMaxVoteAngle; angle <= kMaxVoteAngle; angle += 0.01f) {
      integral += VoteForAngle(angle) * 0.01;
    }
    return static_cast<float>(integral / 180.0);
  }();
  return meanVote;
}

// A parabola's vertex offset through three samples, within half a step; 0 at a plateau.
float ParabolaOffset(float before, float centre, float after) {
  const float curvature = before - 2 * centre + after;
  if (!(curvature < 0)) return 0.0f;
  return std::clamp(0.5f * (before - after) / curvature, -0.5f, 0.5f);
}

}  // namespace

void SelectTextureVoters(const TextureField& field, std::vector<TextureVoter>* voters,
                         const TextureOptions& options) {
  voters->clear();
  const cv::Rect inner(kVoterMargin, kVoterMargin, field.confidence.cols - 2 * kVoterMargin,
                       field.confidence.rows - 2 * kVoterMargin);
  if (inner.width <= 0 || inner.height <= 0) return;
  double low = 0, high = 0;
  cv::minMaxLoc(field.confidence(inner), &low, &high);
  if (high <= 0) return;
  const bool even = high - low < kMinConfidenceRange;
  const float threshold =
      even ? 0.0f : static_cast<float>(low + options.minVoterConfidence * (high - low));
  const float scale = even ? 0.0f : static_cast<float>(1.0 / (high - low));
  for (int j = inner.y; j < inner.y + inner.height; ++j) {
    const float* confidence = field.confidence.ptr<float>(j);
    const float* orientation = field.orientation.ptr<float>(j);
    for (int i = inner.x; i < inner.x + inner.width; ++i) {
      if (confidence[i] <= threshold) continue;
      const float direction = orientation[i];
      if (direction < options.minVoterSlope || direction > 180.0f - options.minVoterSlope) {
        continue;
      }
      const float weight = even ? 1.0f : (confidence[i] - static_cast<float>(low)) * scale;
      voters->push_back({kTextureFieldStep * i + kTextureFieldOrigin,
                         kTextureFieldStep * j + kTextureFieldOrigin, direction, weight});
    }
  }
}

int TextureDirectionBin(float direction) {
  const int bin = static_cast<int>(std::floor(direction / kTextureBinDegrees));
  return std::clamp(bin, 0, kTextureDirectionBins - 1);
}

float TextureVoteFor(float voterX, float voterY, float direction, cv::Point2f candidate,
                     float maxDistance) {
  const float dx = candidate.x - voterX, dy = candidate.y - voterY;
  if (dy >= 0) return 0;
  const float distance = std::hypot(dx, dy);
  if (distance < kMinVoteDistance || distance > maxDistance) return 0;
  float way = std::atan2(dy, dx) * kDegreesPerRadian;  // -180..0: the candidate is above
  way += 180.0f;
  float angle = std::fabs(way - direction);
  angle = std::fmod(angle, 180.0f);
  angle = std::min(angle, 180.0f - angle);
  if (angle > kMaxVoteAngle) return 0;
  return VoteForAngle(angle);
}

TextureVote::TextureVote() : stamps_(SharedStamps()) {
  for (cv::Mat& bin : bins_) bin.create(kTextureGridRows, kTextureGridColumns, CV_32F);
}

const TextureVote::Stamps& TextureVote::SharedStamps() {
  static const Stamps stamps = BuildStamps();
  return stamps;
}

TextureVote::Stamps TextureVote::BuildStamps() {
  Stamps stamps;
  for (int bin = 0; bin < kTextureDirectionBins; ++bin) {
    const float direction = (bin + 0.5f) * kTextureBinDegrees;
    for (int sub = 0; sub < 4; ++sub) {
      // The voter's place within its cell; the cell's own candidate sits at the cell's corner.
      const float ox = kVoterOffset + 2.0f * (sub & 1), oy = kVoterOffset + 2.0f * (sub >> 1);
      Stamp& stamp = stamps[bin][sub];
      for (int t = -kStampReach; t <= 0; ++t) {
        StampRow row;
        row.rowOffset = t;
        int first = 0, last = -1;
        std::vector<float> values;
        for (int u = -kStampReach; u <= kStampReach; ++u) {
          const cv::Point2f candidate(static_cast<float>(kTextureGridStep * u),
                                      static_cast<float>(kTextureGridStep * t));
          const float vote = TextureVoteFor(ox, oy, direction, candidate, kMaxVoteDistance);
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
  }
  return stamps;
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

void SubtractChanceScore(const std::vector<TextureVoter>& voters, cv::Mat* score) {
  if (voters.empty() || score->empty()) return;
  // The voters' weights on the fine-level pixel lattice, prefix-summed along each row.
  cv::Mat prefix(kLevelHeight, kLevelWidth + 1, CV_32F, cv::Scalar(0));
  std::array<float, kTextureDirectionBins> binWeight{};
  float total = 0;
  for (const TextureVoter& voter : voters) {
    const int i =
        std::clamp(static_cast<int>(std::lround((voter.x - kVoterOffset) / 2)), 0, kLevelWidth - 1);
    const int j = std::clamp(static_cast<int>(std::lround((voter.y - kVoterOffset) / 2)), 0,
                             kLevelHeight - 1);
    prefix.at<float>(j, i + 1) += voter.weight;
    binWeight[TextureDirectionBin(voter.direction)] += voter.weight;
    total += voter.weight;
  }
  if (!(total > 0)) return;
  for (int j = 0; j < kLevelHeight; ++j) {
    float* row = prefix.ptr<float>(j);
    for (int i = 1; i <= kLevelWidth; ++i) row[i] += row[i - 1];
  }
  float shape = 0;
  for (float weight : binWeight) shape += std::sqrt(weight / total);
  const float meanVote = MeanVote();

  // Lattice rows below a candidate lie dy = 0.5 + 2m pixels lower: the half-widths of the reach
  // (outer circle) and of the excluded near disc on each.
  const int rowsInReach = static_cast<int>((kMaxVoteDistance - kVoterOffset) / 2) + 1;
  std::vector<float> outer(rowsInReach), inner(rowsInReach);
  for (int m = 0; m < rowsInReach; ++m) {
    const float dy = kVoterOffset + 2.0f * m;
    outer[m] = std::sqrt(std::max(0.0f, kMaxVoteDistance * kMaxVoteDistance - dy * dy));
    inner[m] =
        dy < kMinVoteDistance ? std::sqrt(kMinVoteDistance * kMinVoteDistance - dy * dy) : -1.0f;
  }
  // For each grid column and lattice row offset, the prefix columns [lo, hi) of the voters within
  // reach and of those too near; the same for every grid row.
  struct Span {
    int lo = 0, hi = 0;
  };
  const auto span = [](float cx, float half) {
    if (half < 0) return Span{};
    const int lo = std::max(0, static_cast<int>(std::ceil((cx - half - kVoterOffset) / 2)));
    const int hi =
        std::min(kLevelWidth - 1, static_cast<int>(std::floor((cx + half - kVoterOffset) / 2)));
    return hi >= lo ? Span{lo, hi + 1} : Span{};
  };
  std::vector<Span> outerSpans(static_cast<size_t>(kTextureGridColumns) * rowsInReach);
  std::vector<Span> innerSpans(static_cast<size_t>(kTextureGridColumns) * rowsInReach);
  for (int c = 0; c < kTextureGridColumns; ++c) {
    const float cx = TextureCandidate(c, 0).x;
    for (int m = 0; m < rowsInReach; ++m) {
      outerSpans[static_cast<size_t>(c) * rowsInReach + m] = span(cx, outer[m]);
      innerSpans[static_cast<size_t>(c) * rowsInReach + m] = span(cx, inner[m]);
    }
  }
  for (int r = 0; r < score->rows; ++r) {
    float* out = score->ptr<float>(r);
    // The first lattice row below the candidates of grid row r (y = 4r) is j = 2r.
    const int firstRow = 2 * r;
    const int rows = std::min(rowsInReach, kLevelHeight - firstRow);
    for (int c = 0; c < score->cols; ++c) {
      const Span* outerSpan = outerSpans.data() + static_cast<ptrdiff_t>(c) * rowsInReach;
      const Span* innerSpan = innerSpans.data() + static_cast<ptrdiff_t>(c) * rowsInReach;
      float within = 0;
      for (int m = 0; m < rows; ++m) {
        const float* row = prefix.ptr<float>(firstRow + m);
        within += row[outerSpan[m].hi] - row[outerSpan[m].lo];
        within -= row[innerSpan[m].hi] - row[innerSpan[m].lo];
      }
      out[c] -= std::sqrt(meanVote * std::max(0.0f, within)) * shape;
    }
  }
}

void ScoreCandidatesAboveChance(const std::vector<TextureVoter>& voters,
                                const std::vector<cv::Point>& cells, std::vector<float>* scores,
                                std::vector<float>* chances) {
  scores->assign(cells.size(), 0.0f);
  if (chances != nullptr) chances->assign(cells.size(), 0.0f);
  if (voters.empty() || cells.empty()) return;
  std::array<float, kTextureDirectionBins> binWeight{};
  float total = 0;
  for (const TextureVoter& voter : voters) {
    binWeight[TextureDirectionBin(voter.direction)] += voter.weight;
    total += voter.weight;
  }
  if (!(total > 0)) return;
  float shape = 0;
  for (float weight : binWeight) shape += std::sqrt(weight / total);
  const float meanVote = MeanVote();
  // Where the stamp vote and the chance score place each voter: its fine-level pixel centre; and
  // its bin. The same for every cell.
  struct Placed {
    float x, y, weight;
    int bin;
  };
  std::vector<Placed> placed;
  placed.reserve(voters.size());
  for (const TextureVoter& voter : voters) {
    const float x = 2.0f * std::clamp(static_cast<int>(std::lround((voter.x - kVoterOffset) / 2)),
                                      0, kLevelWidth - 1) +
                    kVoterOffset;
    const float y = 2.0f * std::clamp(static_cast<int>(std::lround((voter.y - kVoterOffset) / 2)),
                                      0, kLevelHeight - 1) +
                    kVoterOffset;
    placed.push_back({x, y, voter.weight, TextureDirectionBin(voter.direction)});
  }
  for (size_t k = 0; k < cells.size(); ++k) {
    const cv::Point2f candidate = TextureCandidate(cells[k].x, cells[k].y);
    std::array<float, kTextureDirectionBins> bins{};
    float within = 0;
    for (const Placed& voter : placed) {
      const float dx = voter.x - candidate.x, dy = voter.y - candidate.y;
      if (dy <= 0) continue;
      const float squared = dx * dx + dy * dy;
      if (squared > kMaxVoteDistance * kMaxVoteDistance) continue;
      if (squared > kMinVoteDistance * kMinVoteDistance) within += voter.weight;
      bins[voter.bin] +=
          voter.weight * TextureVoteFor(voter.x, voter.y, (voter.bin + 0.5f) * kTextureBinDegrees,
                                        candidate, kMaxVoteDistance);
    }
    float raw = 0;
    for (float votes : bins) raw += votes > 0 ? std::sqrt(votes) : 0.0f;
    const float chance = std::sqrt(meanVote * within) * shape;
    (*scores)[k] = raw - chance;
    if (chances != nullptr) (*chances)[k] = chance;
  }
}

bool TexturePeak(const cv::Mat& score, cv::Point2f* point, float* peakScore) {
  if (score.empty()) return false;
  double high = 0;
  cv::Point at;
  cv::minMaxLoc(score, nullptr, &high, nullptr, &at);
  *peakScore = static_cast<float>(high);
  float dx = 0, dy = 0;
  const float centre = score.at<float>(at);
  if (at.x > 0 && at.x + 1 < score.cols) {
    dx = ParabolaOffset(score.at<float>(at.y, at.x - 1), centre, score.at<float>(at.y, at.x + 1));
  }
  if (at.y > 0 && at.y + 1 < score.rows) {
    dy = ParabolaOffset(score.at<float>(at.y - 1, at.x), centre, score.at<float>(at.y + 1, at.x));
  }
  const cv::Point2f cell = TextureCandidate(at.x, at.y);
  *point = cv::Point2f(cell.x + dx * kTextureGridStep, cell.y + dy * kTextureGridStep);
  return true;
}

float TextureScoreWithoutReach(const std::vector<TextureVoter>& voters, cv::Point2f point) {
  std::array<float, kTextureDirectionBins> bins{};
  for (const TextureVoter& voter : voters) {
    const int bin = TextureDirectionBin(voter.direction);
    bins[bin] += voter.weight * TextureVoteFor(voter.x, voter.y, (bin + 0.5f) * kTextureBinDegrees,
                                               point, std::numeric_limits<float>::max());
  }
  float score = 0;
  for (float votes : bins) score += votes > 0 ? std::sqrt(votes) : 0.0f;
  return score;
}

const TexturePeakRefinement::Tables& TexturePeakRefinement::SharedTables() {
  static const Tables tables = [] {
    Tables made;
    for (int bin = 0; bin < kTextureDirectionBins; ++bin) {
      const float radians = (bin + 0.5f) * kTextureBinDegrees / kDegreesPerRadian;
      made.binDirections[bin] = cv::Point2f(std::cos(radians), std::sin(radians));
    }
    const double maxSine = std::sin(kMaxVoteAngle / kDegreesPerRadian);
    made.voteBySine.resize(kSineTableSize + 1);
    for (int i = 0; i <= kSineTableSize; ++i) {
      const double sine = std::sqrt(maxSine * maxSine * i / kSineTableSize);
      made.voteBySine[i] = VoteForAngle(static_cast<float>(std::asin(sine) * kDegreesPerRadian));
    }
    return made;
  }();
  return tables;
}

TexturePeakRefinement::TexturePeakRefinement() : tables_(SharedTables()) {
  bins_.assign(static_cast<size_t>(kRefineSide) * kRefineSide * kTextureDirectionBins, 0.0f);
}

cv::Point2f TexturePeakRefinement::Refine(const std::vector<TextureVoter>& voters,
                                          cv::Point2f coarse) {
  coarse_ = coarse;
  origin_ = cv::Point2f(std::round(coarse.x), std::round(coarse.y));
  std::fill(bins_.begin(), bins_.end(), 0.0f);
  AddVotes(voters, 1.0f, &bins_);
  return Peak(bins_);
}

cv::Point2f TexturePeakRefinement::RefineWith(const std::vector<TextureVoter>& more, float weight) {
  withMore_ = bins_;
  AddVotes(more, weight, &withMore_);
  return Peak(withMore_);
}

void TexturePeakRefinement::AddVotes(const std::vector<TextureVoter>& voters, float weight,
                                     std::vector<float>* bins) {
  const float maxSine = std::sin(kMaxVoteAngle / kDegreesPerRadian);
  const float maxSquaredSine = maxSine * maxSine;
  const float tableScale = kSineTableSize / maxSquaredSine;
  // Farthest a window point lies from its centre.
  const float windowRadius = kRefineRadius * 1.4143f;
  for (const TextureVoter& voter : voters) {
    const int bin = TextureDirectionBin(voter.direction);
    const cv::Point2f along = tables_.binDirections[bin];
    // Voters whose line passes too far from the window to support any of its points are skipped.
    const cv::Point2f toCentre = origin_ - cv::Point2f(voter.x, voter.y);
    if (toCentre.y - kRefineRadius >= 0) continue;  // no window point above the voter
    const float centreDistance = std::hypot(toCentre.x, toCentre.y);
    const float offLine = std::fabs(along.x * toCentre.y - along.y * toCentre.x);
    if (offLine > windowRadius + maxSine * (centreDistance + windowRadius)) continue;
    const float voterWeight = voter.weight * weight;
    float* binsOfPoint = bins->data() + bin;
    for (int wy = -kRefineHalf; wy <= kRefineHalf; ++wy) {
      const float dy = toCentre.y + kRefineStep * wy;
      for (int wx = -kRefineHalf; wx <= kRefineHalf; ++wx, binsOfPoint += kTextureDirectionBins) {
        if (dy >= 0) continue;
        const float dx = toCentre.x + kRefineStep * wx;
        const float squared = dx * dx + dy * dy;
        if (squared < kMinVoteDistance * kMinVoteDistance) continue;
        const float cross = along.x * dy - along.y * dx;
        const float squaredSine = cross * cross / squared;
        if (squaredSine > maxSquaredSine) continue;
        *binsOfPoint +=
            voterWeight * tables_.voteBySine[static_cast<int>(squaredSine * tableScale)];
      }
    }
  }
}

cv::Point2f TexturePeakRefinement::Peak(const std::vector<float>& bins) const {
  std::array<float, static_cast<size_t>(kRefineSide) * kRefineSide> score{};
  int best = 0;
  for (int i = 0; i < kRefineSide * kRefineSide; ++i) {
    const float* votes = bins.data() + static_cast<ptrdiff_t>(i) * kTextureDirectionBins;
    for (int b = 0; b < kTextureDirectionBins; ++b) {
      if (votes[b] > 0) score[i] += std::sqrt(votes[b]);
    }
    if (score[i] > score[best]) best = i;
  }
  if (!(score[best] > 0)) return coarse_;
  const int bx = best % kRefineSide, by = best / kRefineSide;
  float ox = 0, oy = 0;
  if (bx > 0 && bx + 1 < kRefineSide) {
    ox = ParabolaOffset(score[best - 1], score[best], score[best + 1]);
  }
  if (by > 0 && by + 1 < kRefineSide) {
    oy = ParabolaOffset(score[best - kRefineSide], score[best], score[best + kRefineSide]);
  }
  return cv::Point2f(origin_.x + kRefineStep * (bx - kRefineHalf + ox),
                     origin_.y + kRefineStep * (by - kRefineHalf + oy));
}

}  // namespace trellon
