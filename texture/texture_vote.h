// The texture vote: voters (a position and a line direction) support the candidate points above
// them that lie along their direction; a candidate's score sums, over 36 direction bins of 5
// degrees, the square root of the bin's votes, so that many differently oriented textures meeting
// at a point beat one strong line.
//
// Coordinates are those of the 320x240 working picture, pixel centres at whole numbers, y down;
// directions in degrees 0..180 as in texture_filter_bank.h. Candidates form a grid of step 4:
// x = 12, 16, ..., 304 (74 columns), y = 0, 4, ..., 212 (54 rows, the top nine tenths).
#ifndef TRELLON_TEXTURE_TEXTURE_VOTE_H_
#define TRELLON_TEXTURE_TEXTURE_VOTE_H_

#include <array>
#include <opencv2/core.hpp>
#include <vector>

#include "texture/texture_filter_bank.h"
#include "texture/texture_options.h"

namespace trellon {

constexpr int kTextureGridStep = 4;
constexpr int kTextureGridLeft = 12;
constexpr int kTextureGridColumns = 74;
constexpr int kTextureGridRows = 54;
constexpr int kTextureDirectionBins = 36;
constexpr float kTextureBinDegrees = 180.0f / kTextureDirectionBins;

// A voter supports candidates from 20 to 200 working pixels away (half the working picture's
// diagonal): nearer ones are its own neighbourhood. The design this estimator follows stopped at
// 140, where far clutter drew the peak away; with the chance score subtracted
// (SubtractChanceScore) a longer reach helps on every kind of picture measured.
constexpr float kTextureMinVoteDistance = 20.0f;
constexpr float kTextureMaxVoteDistance = 200.0f;

struct TextureVoter {
  float x = 0, y = 0;   // working-picture pixels
  float direction = 0;  // degrees 0..180
  float weight = 1;
};

// The confident points of a field: field pixels at least 3 from the border whose confidence,
// rescaled to 0..1 by its minimum and maximum over those pixels, exceeds minVoterConfidence (0.1)
// and whose direction lies at least minVoterSlope (10) degrees from horizontal. Each sits at
// (4i + 0.5, 4j + 0.5) and weighs its rescaled confidence; where the confidence hardly varies,
// every point with any votes at weight 1. A field without any texture gives none.
//
// The defaults: each voter weighs its rescaled confidence, so the least sure count little and more
// of them can vote than at the 0.3 the design started with; 0.0 to 0.2 measured alike on real
// roads, 0.1 best on the rendered scenes. Paving joints, tile rows, kerb tops, shadows and the
// horizon run across the view: many and parallel, with the vote's tolerance they build a false
// meeting point beside the true one, and seen from a point of the ground the vanishing point is
// rarely so flat. Slopes of 15 and 20 degrees cost real roads, 5 to 12 did not; 10 is the most
// the roads take.
void SelectTextureVoters(const TextureField& field, std::vector<TextureVoter>* voters,
                         const TextureOptions& options = TextureOptions());

// The working-picture position of candidate (column, row).
inline cv::Point2f TextureCandidate(int column, int row) {
  return cv::Point2f(static_cast<float>(kTextureGridLeft + kTextureGridStep * column),
                     static_cast<float>(kTextureGridStep * row));
}

// The bin of a direction (0..180 degrees).
int TextureDirectionBin(float direction);

// One voter's vote for one candidate, its direction taken as given: exp(-g^2 / (2 * 5^2)) for
// the angle g (degrees) between the direction and the way from the voter to the candidate, when
// the candidate lies above the voter, 20 to `maxDistance` pixels away, and g is at most 15; else 0.
float TextureVoteFor(float voterX, float voterY, float direction, cv::Point2f candidate,
                     float maxDistance = kTextureMaxVoteDistance);

// The stamp vote: every voter adds its precomputed stamp (its vote over the candidate grid, made
// with the centre direction of its bin, times its weight) into its bin's map. Stamps exist for
// the fine-level pixel centres (2i + 0.5, 2j + 0.5), where the texture's voters sit; other voters
// are first moved to the nearest of them (at most 0.71 pixels).
class TextureVote {
 public:
  // Uses the process's stamps of all bins and sub-cell positions (built by the first vote of the
  // process, then only read, so votes in several threads share them).
  TextureVote();

  // Scores the candidates: `score` becomes CV_32F kTextureGridRows x kTextureGridColumns.
  void Score(const std::vector<TextureVoter>& voters, cv::Mat* score);

  // The votes of one bin from the latest Score (CV_32F, grid size).
  const cv::Mat& BinVotes(int bin) const { return bins_[bin]; }

 private:
  // One stamp: for each grid-row offset, a run of column offsets and their votes.
  struct StampRow {
    int rowOffset = 0;    // candidate row minus the voter's cell row (0 or less)
    int firstColumn = 0;  // candidate column minus the voter's cell column, of values[0]
    std::vector<float> values;
  };
  using Stamp = std::vector<StampRow>;
  // Stamps by bin and sub-cell (0..3: x offset 0.5 or 2.5, y offset 0.5 or 2.5 within a grid
  // cell).
  using Stamps = std::array<std::array<Stamp, 4>, kTextureDirectionBins>;
  static const Stamps& SharedStamps();
  static Stamps BuildStamps();

  const Stamps& stamps_;
  std::array<cv::Mat, kTextureDirectionBins> bins_;
};

// Subtracts from every candidate's score the score its voters would give by chance: with their
// directions shuffled (the picture's own direction histogram kept), a voter within reach gives a
// candidate on average the vote integrated over all directions, 0.069, so the bins expect
// n_b(c) = 0.069 * N(c) * share_b, N(c) the voters within reach of c and share_b the bin's share
// of all voters; chance is sum over bins of sqrt(n_b(c)). Without it the peak drifts toward where
// most voters are within reach: below the vanishing point on a road, into rough texture anywhere.
void SubtractChanceScore(const std::vector<TextureVoter>& voters, cv::Mat* score);

// The above-chance scores (Score, then SubtractChanceScore) of a few grid candidates alone, each
// (column, row) in `cells`, computed from the voters directly: the same values as the whole grid's
// to rounding, for far less work when only a few are needed; `chances`, unless null, gets each
// one's chance score (SubtractChanceScore's).
void ScoreCandidatesAboveChance(const std::vector<TextureVoter>& voters,
                                const std::vector<cv::Point>& cells, std::vector<float>* scores,
                                std::vector<float>* chances = nullptr);

// The grid cell of largest score refined separately in x and y by a parabola through its
// neighbours (at most half a step), in working-picture pixels; the first of equal largest scores
// in row-major order. False for an empty map.
bool TexturePeak(const cv::Mat& score, cv::Point2f* point, float* peakScore);

// The score of one point with every voter at any distance of at least 20 (no upper limit), each
// voter with its bin's centre direction: sum over bins of sqrt(votes).
float TextureScoreWithoutReach(const std::vector<TextureVoter>& voters, cv::Point2f point);

// The final position: of the points 2 pixels apart within 12 pixels (in x and in y) of the grid
// peak `coarse`, the one that scores best with every voter at any distance
// (TextureScoreWithoutReach), refined by a parabola in x and y. The grid vote limits its reach to
// keep far clutter out of the search, but that limit favours candidates below the vanishing point,
// where more of the ground's voters are within reach; near the peak, the far voters put the point
// back.
class TexturePeakRefinement {
 public:
  // Uses the process's vote and direction tables (built once, then only read).
  TexturePeakRefinement();
  cv::Point2f Refine(const std::vector<TextureVoter>& voters, cv::Point2f coarse);
  // The latest Refine's window scored again with `more` voters added, each at `weight` times its
  // own weight: the first voters' part is reused, only the new ones cost anything. The coarse
  // point of that Refine before any.
  cv::Point2f RefineWith(const std::vector<TextureVoter>& more, float weight);

 private:
  void AddVotes(const std::vector<TextureVoter>& voters, float weight, std::vector<float>* bins);
  cv::Point2f Peak(const std::vector<float>& bins) const;

  struct Tables {
    std::vector<float> voteBySine;  // the vote by the squared sine of the angle
    std::array<cv::Point2f, kTextureDirectionBins> binDirections;  // unit vectors
  };
  static const Tables& SharedTables();

  const Tables& tables_;
  cv::Point2f coarse_, origin_;  // of the latest Refine: the grid peak, the window's centre
  std::vector<float> bins_;      // per window point and bin
  std::vector<float> withMore_;  // bins_ with RefineWith's voters added
};

}  // namespace trellon

#endif  // TRELLON_TEXTURE_TEXTURE_VOTE_H_
