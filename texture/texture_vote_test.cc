/*
 * Checks the texture vote against known answers and against slower direct sums. Voters that all
 * point at one chosen position must give a peak there: on the plain grid score, after the chance
 * score is subtracted, and more closely after refinement. Other tests compare the stamp maps bin
 * by bin with TextureVoteFor, the chance score with a plain count of voters within reach, and a
 * few separately scored cells with the whole grid. The random voters come from generators with
 * fixed seeds, so a failure can be repeated.
 */
#include "texture/texture_vote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace trellon {
namespace {

constexpr float kDegreesPerRadian = 57.2957795f;
// Sums of a few hundred single-precision votes, added in another order.
constexpr float kVoteTolerance = 1e-4f;

// Voters on every field point below `vanishing`, each pointing at it.
std::vector<TextureVoter> ConvergingField(cv::Point2f vanishing) {
  std::vector<TextureVoter> voters;
  // Leaves out three field points on each side, the border that SelectTextureVoters also leaves
  // out.
  for (int j = 3; j < kTextureFieldHeight - 3; ++j) {
    for (int i = 3; i < kTextureFieldWidth - 3; ++i) {
      const float x = kTextureFieldStep * i + kTextureFieldOrigin;
      const float y = kTextureFieldStep * j + kTextureFieldOrigin;
      // Voters level with the point or above it are dropped, since a vote only goes to candidates
      // above the voter.
      if (y <= vanishing.y) continue;
      // With y down, the way up to the point has a negative y, so atan2 gives -180 to 0 and adding
      // 180 turns it into a line direction. A voter 10 right of the point and 10 below it gets
      // atan2(-10, -10) = -135, which becomes 45.
      float direction = std::atan2(vanishing.y - y, vanishing.x - x) * kDegreesPerRadian;
      if (direction < 0) direction += 180.0f;
      // A tiny negative angle plus 180 rounds to 180 itself in single precision; fmod brings that
      // back to 0.
      voters.push_back({x, y, std::fmod(direction, 180.0f), 1.0f});
    }
  }
  return voters;
}

TEST(TextureVoteTest, AConvergingFieldPeaksAtItsPoint) {
  TextureVote vote;
  TexturePeakRefinement refinement;
  cv::Mat score;
  // The points lie between candidates, so the grid alone cannot hit them: the nearest candidate to
  // the first is (160, 100), column 37 and row 25, about 0.76 pixels away.
  for (const cv::Point2f vanishing : {cv::Point2f(160.3f, 100.7f), cv::Point2f(97.8f, 62.1f),
                                      cv::Point2f(230.5f, 141.2f), cv::Point2f(40.2f, 120.0f)}) {
    const std::vector<TextureVoter> voters = ConvergingField(vanishing);
    vote.Score(voters, &score);
    cv::Point2f peak;
    float peakScore = 0;
    ASSERT_TRUE(TexturePeak(score, &peak, &peakScore));
    EXPECT_LE(cv::norm(peak - vanishing), kTextureGridStep) << "grid peak " << peak;
    // This changes the score in place, so the plain peak has to be read before it.
    SubtractChanceScore(voters, &score);
    ASSERT_TRUE(TexturePeak(score, &peak, &peakScore));
    EXPECT_LE(cv::norm(peak - vanishing), kTextureGridStep) << "above chance " << peak;
    // Refinement starts from a peak that may be up to 4 pixels off, well inside its 12-pixel
    // window, and must end within 1 pixel.
    const cv::Point2f refined = refinement.Refine(voters, peak);
    EXPECT_LE(cv::norm(refined - vanishing), 1.0) << "refined " << refined << " for " << vanishing;
  }
}

TEST(TextureVoteTest, TheStampVoteEqualsADirectVote) {
  std::mt19937 random(13);
  std::uniform_int_distribution<int> column(0, kTextureWorkingWidth / 2 - 1);
  std::uniform_int_distribution<int> row(0, kTextureWorkingHeight / 2 - 1);
  std::uniform_real_distribution<float> direction(0.0f, 180.0f), weight(0.5f, 2.0f);
  std::vector<TextureVoter> voters;
  voters.reserve(400);
  for (int n = 0; n < 400; ++n) {
    // On the fine-level pixel centres, all four places within a grid cell.
    voters.push_back({2.0f * column(random) + 0.5f, 2.0f * row(random) + 0.5f, direction(random),
                      weight(random)});
  }
  TextureVote vote;
  cv::Mat score;
  vote.Score(voters, &score);
  ASSERT_EQ(score.size(), cv::Size(kTextureGridColumns, kTextureGridRows));
  int checkedVotes = 0;
  for (int r = 0; r < kTextureGridRows; ++r) {
    for (int c = 0; c < kTextureGridColumns; ++c) {
      std::vector<float> bins(kTextureDirectionBins, 0.0f);
      for (const TextureVoter& voter : voters) {
        const int bin = TextureDirectionBin(voter.direction);
        // The direct vote takes the centre direction of the voter's bin, as the stamps do; a voter
        // at 46 degrees votes from bin 9 as 47.5. With its own direction the two sums would differ
        // by far more than rounding.
        bins[bin] +=
            voter.weight * TextureVoteFor(voter.x, voter.y, (bin + 0.5f) * kTextureBinDegrees,
                                          TextureCandidate(c, r));
      }
      float expected = 0;
      for (int b = 0; b < kTextureDirectionBins; ++b) {
        const float stamped = vote.BinVotes(b).at<float>(r, c);
        // The allowance grows with the sum, because the rounding of a longer sum does too: a bin
        // holding 3 votes may differ by 0.0004.
        ASSERT_NEAR(stamped, bins[b], kVoteTolerance * (1 + bins[b]))
            << "bin " << b << " candidate " << c << ", " << r;
        // The root is taken of each bin's whole sum, not of single votes: 16 votes in one bin give
        // 4, but 4 votes in each of four bins give 8.
        expected += std::sqrt(bins[b]);
        checkedVotes += bins[b] > 0;
      }
      ASSERT_NEAR(score.at<float>(r, c), expected, kVoteTolerance * (1 + expected));
    }
  }
  EXPECT_GT(checkedVotes, 10000);  // the comparison saw real votes
}

TEST(TextureVoteTest, TheChanceScoreCountsTheVotersWithinReach) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> x(0.0f, kTextureWorkingWidth - 1.0f);
  std::uniform_real_distribution<float> y(0.0f, kTextureWorkingHeight - 1.0f);
  std::uniform_real_distribution<float> direction(0.0f, 180.0f);
  std::vector<TextureVoter> voters;
  std::vector<float> binWeight(kTextureDirectionBins, 0.0f);
  for (int n = 0; n < 600; ++n) {
    // Snapped to the fine-level pixel centres, as the vote places them.
    const float vx = 2.0f * std::round((x(random) - 0.5f) / 2) + 0.5f;
    // For example y = 100.9 gives round(50.2) = 50 and so 100.5.
    const float vy = 2.0f * std::round((y(random) - 0.5f) / 2) + 0.5f;
    voters.push_back({vx, vy, direction(random), 1.0f});
    binWeight[TextureDirectionBin(voters.back().direction)] += 1.0f;
  }
  float shape = 0;
  // The chance sum over bins of sqrt(m * N * share) splits into sqrt(m * N) times the sum of
  // sqrt(share). This second factor is the same for every candidate; it would be 6 if all 36 bins
  // held equal shares.
  for (float w : binWeight) shape += std::sqrt(w / voters.size());
  // The vote integrated over the directions it accepts, per degree of all directions.
  double integral = 0;
  // The 50 is 2 * 5^2 from the vote's formula. The integral comes to about 12.5, and spread over
  // all 180 degrees to about 0.069.
  for (double g = -15; g <= 15; g += 0.001) integral += std::exp(-g * g / 50) * 0.001;
  const double meanVote = integral / 180;

  cv::Mat score(kTextureGridRows, kTextureGridColumns, CV_32F, cv::Scalar(0));
  // Subtracting from an all-zero map leaves minus the chance score, hence the sign in the
  // comparison below.
  SubtractChanceScore(voters, &score);
  for (int r = 0; r < kTextureGridRows; r += 3) {
    for (int c = 0; c < kTextureGridColumns; c += 3) {
      const cv::Point2f candidate = TextureCandidate(c, r);
      int within = 0;
      for (const TextureVoter& voter : voters) {
        const double d = std::hypot(voter.x - candidate.x, voter.y - candidate.y);
        within +=
            voter.y > candidate.y && d >= kTextureMinVoteDistance && d <= kTextureMaxVoteDistance;
      }
      EXPECT_NEAR(-score.at<float>(r, c), std::sqrt(meanVote * within) * shape, 1e-3)
          << "candidate " << c << ", " << r << " with " << within << " voters within reach";
    }
  }
}

TEST(TextureVoteTest, VotersAreTheConfidentPointsThatAreNotFlat) {
  // A field whose confidence runs 0..1 over the inner points, one point set per case.
  TextureField field;
  // Zeros elsewhere and a single 1 fix the range at 0..1, so rescaling leaves each case's
  // confidence unchanged and the weight can be compared with it directly.
  field.confidence = cv::Mat(kTextureFieldHeight, kTextureFieldWidth, CV_32F, cv::Scalar(0));
  field.orientation = cv::Mat(kTextureFieldHeight, kTextureFieldWidth, CV_32F, cv::Scalar(90));
  field.confidence.at<float>(5, 5) = 1.0f;  // the range's top: weight 1
  // The cases sit in pairs on either side of a limit: 10.5 and 9.5 degrees, 169.5 and 170.5,
  // confidence 0.12 and 0.08.
  const struct {
    float confidence, direction;
    bool votes;
  } cases[] = {
      {0.5f, 90.0f, true},  {0.5f, 10.5f, true},   {0.5f, 169.5f, true},
      {0.5f, 9.5f, false},  {0.5f, 0.0f, false},   {0.5f, 170.5f, false},
      {0.12f, 45.0f, true}, {0.08f, 45.0f, false}, {0.5f, 179.9f, false},
  };
  for (const auto& c : cases) {
    field.confidence.at<float>(20, 30) = c.confidence;
    field.orientation.at<float>(20, 30) = c.direction;
    std::vector<TextureVoter> voters;
    SelectTextureVoters(field, &voters);
    // The point at (5, 5) votes in every case, so one voter means the case's point was refused. It
    // is expected first because its row comes first.
    ASSERT_EQ(voters.size(), c.votes ? 2u : 1u) << c.confidence << " at " << c.direction;
    EXPECT_FLOAT_EQ(voters[0].weight, 1.0f);
    if (!c.votes) continue;
    EXPECT_FLOAT_EQ(voters[1].weight, c.confidence) << "the rescaled confidence weighs";
    EXPECT_FLOAT_EQ(voters[1].x, kTextureFieldStep * 30 + kTextureFieldOrigin);
    EXPECT_FLOAT_EQ(voters[1].direction, c.direction);
  }
  // Where the confidence hardly varies every point with any votes, at weight 1.
  field.confidence.setTo(0.4f);
  field.orientation.setTo(60.0f);
  std::vector<TextureVoter> voters;
  SelectTextureVoters(field, &voters);
  ASSERT_EQ(voters.size(),
            static_cast<size_t>((kTextureFieldWidth - 6) * (kTextureFieldHeight - 6)));
  EXPECT_FLOAT_EQ(voters.back().weight, 1.0f);
}

TEST(TextureVoteTest, SomeCandidatesScoreAsTheWholeGrid) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> x(0, 320), y(0, 240), direction(0, 180), weight(0.1f, 3);
  std::vector<TextureVoter> voters = ConvergingField(cv::Point2f(170, 60));
  for (TextureVoter& voter : voters) voter.weight = weight(random);
  // These voters fall between the fine-level pixel centres, so the two ways agree only if both
  // place them alike.
  for (int i = 0; i < 300; ++i) voters.push_back({x(random), y(random), direction(random), 1.5f});
  TextureVote vote;
  cv::Mat grid;
  vote.Score(voters, &grid);
  SubtractChanceScore(voters, &grid);
  // Cells are (column, row): the four corners of the grid, three cells beside the field's point,
  // which lies halfway between columns 39 and 40 on row 15, and two others.
  const std::vector<cv::Point> cells = {{0, 0},   {39, 15}, {40, 15}, {39, 16}, {73, 53},
                                        {10, 40}, {60, 5},  {0, 53},  {73, 0}};
  std::vector<float> scores;
  ScoreCandidatesAboveChance(voters, cells, &scores);
  ASSERT_EQ(scores.size(), cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    const float whole = grid.at<float>(cells[i]);
    EXPECT_NEAR(scores[i], whole, 1e-3f * (1 + std::fabs(whole))) << cells[i];
  }
  // Without voters the bin shares have no total to be divided by; the result must still be exact
  // zeros, and a NaN would fail the comparison.
  ScoreCandidatesAboveChance({}, cells, &scores);
  EXPECT_EQ(scores, std::vector<float>(cells.size(), 0.0f)) << "no voters, no score";
}

}  // namespace
}  // namespace trellon
