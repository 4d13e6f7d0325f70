/*
 * Combines the texture estimate and the edge method's point into one vanishing point. A point
 * found by one method alone is passed through. When both found one, their distance as a share of
 * the picture's diagonal decides: close together the edge point is kept, further apart the
 * texture's. In the modes from 1 up, the peak of a joint vote of line pixels and texture voters
 * first takes the place of the texture's point.
 */
#include "texture/fusion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace trellon {

namespace {

constexpr float kPi = 3.14159265f;

// The share of the grid's candidates that score below `value` (0..1).
float RankIn(const cv::Mat& score, float value) {
  int below = 0;
  for (int r = 0; r < score.rows; ++r) {
    const float* row = score.ptr<float>(r);
    for (int c = 0; c < score.cols; ++c) below += row[c] < value;
  }
  return static_cast<float>(below) / static_cast<float>(score.total());
}

float Support(const cv::Mat& score, cv::Point2f p) {
  static const int mode = getenv("SMODE") ? atoi(getenv("SMODE")) : 0;
  double best = 0;
  cv::minMaxLoc(score, nullptr, &best);
  if (!(best > 0)) return 0;
  const float v = ScoreAt(score, p);
  if (mode == 0) return RankIn(score, v);
  if (mode == 1) return v / static_cast<float>(best);
  // above the median, as a share of max - median
  std::vector<float> all(score.begin<float>(), score.end<float>());
  std::nth_element(all.begin(), all.begin() + all.size() / 2, all.end());
  const float median = all[all.size() / 2];
  return (v - median) / (static_cast<float>(best) - median + 1e-9f);
}

}  // namespace

void LineVoters(const cv::Mat& longLine, const cv::Mat& orientation,
                std::vector<TextureVoter>* voters) {
  voters->clear();
  if (longLine.empty() || longLine.type() != CV_8UC1 || orientation.type() != CV_32FC1 ||
      orientation.size() != longLine.size()) {
    return;
  }
  const cv::Size size = longLine.size();
  // The two factors differ when the picture is not 4:3, which is why the directions below have to
  // be mapped as well as the positions.
  const float sx = static_cast<float>(kTextureWorkingWidth) / size.width;
  const float sy = static_cast<float>(kTextureWorkingHeight) / size.height;
  for (int y = 0; y < size.height; ++y) {
    const uchar* line = longLine.ptr<uchar>(y);
    const float* direction = orientation.ptr<float>(y);
    for (int x = 0; x < size.width; ++x) {
      if (line[x] == 0) continue;
      const cv::Point2f p = TextureEstimator::WorkingPoint(
          cv::Point2f(static_cast<float>(x), static_cast<float>(y)), size);
      // A direction stretched by the two scale factors.
      const float radians = direction[x] * kPi / 180.0f;
      // Scaling the direction vector by axis keeps the angle right under uneven scaling: for a
      // 640x240 picture sx is 0.5 and sy is 1, so 45 degrees becomes about 63.4.
      float degrees = std::atan2(std::sin(radians) * sy, std::cos(radians) * sx) * 180.0f / kPi;
      // A line's direction repeats every 180 degrees, so atan2's range is folded to 0 up to but
      // not including 180: -30 becomes 150 and 180 becomes 0.
      if (degrees < 0) degrees += 180.0f;
      if (degrees >= 180.0f) degrees -= 180.0f;
      voters->push_back({p.x, p.y, degrees, 1.0f});
    }
  }
}

float ScoreAt(const cv::Mat& score, cv::Point2f p) {
  if (score.empty()) return 0;
  const float gx = std::clamp((p.x - kTextureGridLeft) / kTextureGridStep, 0.0f,
                              static_cast<float>(score.cols - 1));
  const float gy = std::clamp(p.y / kTextureGridStep, 0.0f, static_cast<float>(score.rows - 1));
  // The cell's first corner stops one short of the last column, so a point on the border still has
  // a right neighbour: with 74 columns gx = 73 gives x0 = 72 and fx = 1, all the weight on column
  // 73. With a single column both corners are 0.
  const int x0 = std::min(static_cast<int>(gx), score.cols - 2 < 0 ? 0 : score.cols - 2);
  const int y0 = std::min(static_cast<int>(gy), score.rows - 2 < 0 ? 0 : score.rows - 2);
  const int x1 = std::min(x0 + 1, score.cols - 1), y1 = std::min(y0 + 1, score.rows - 1);
  const float fx = gx - x0, fy = gy - y0;
  const float top = score.at<float>(y0, x0) * (1 - fx) + score.at<float>(y0, x1) * fx;
  const float bottom = score.at<float>(y1, x0) * (1 - fx) + score.at<float>(y1, x1) * fx;
  return top * (1 - fy) + bottom * fy;
}

FusedEstimate FusionRule::Fuse(const TextureEstimate& texture, const cv::Mat& textureScore,
                               const std::vector<TextureVoter>& textureVoters,
                               const EdgeEvidence& edges, cv::Size pictureSize) {
  FusedEstimate fused;
  // Released before the early returns, so a call that takes no joint vote does not leave the
  // previous picture's map in lineScore().
  lineScore_.release();
  if (!texture.found && !edges.found) return fused;
  if (!texture.found || !edges.found) {
    fused.found = true;
    fused.source = texture.found ? FusedSource::kTexture : FusedSource::kEdges;
    fused.point = texture.found ? texture.point : edges.point;
    return fused;
  }
  // These settings are static: the environment is read once, the first time both methods have
  // found a point, and later changes to it have no effect in the process.
  static const int fmode = getenv("FMODE") ? atoi(getenv("FMODE")) : 0;
  static const float agreeShare = getenv("AGREE") ? atof(getenv("AGREE")) : 0.04f;
  static const float lineWeight = getenv("LW") ? atof(getenv("LW")) : 1.0f;
  cv::Point2f texturePoint = texture.point;
  if (fmode >= 1) {
    LineVoters(edges.longLine, edges.orientation, &lineVoters_);
    const float perPixel = static_cast<float>(kTextureWorkingWidth) / pictureSize.width;
    // Scales a line's total weight to its length in field steps, whatever the picture's size: in a
    // 640-wide picture perPixel is 0.5, so a horizontal line of 40 pixels weighs lineWeight * 20 /
    // kTextureFieldStep. This runs before the texture voters are appended, so their own weights
    // stay as they were.
    for (auto& v : lineVoters_) v.weight = lineWeight * perPixel / kTextureFieldStep;
    lineVoters_.insert(lineVoters_.end(), textureVoters.begin(), textureVoters.end());
    vote_.Score(lineVoters_, &lineScore_);
    cv::Point2f joint;
    float s = 0;
    // Without a peak in the joint vote, the texture estimator's own point stays in use.
    if (TexturePeak(lineScore_, &joint, &s))
      texturePoint = TextureEstimator::PicturePoint(joint, pictureSize);
  }
  fused.found = true;
  const float diagonal = std::hypot(float(pictureSize.width), float(pictureSize.height));
  const float apart = static_cast<float>(cv::norm(texturePoint - edges.point)) / diagonal;
  // With the default share of 0.04 a 320x240 picture, whose diagonal is 400, lets the points lie
  // up to 16 pixels apart. Mode 2 keeps the texture side's point at any distance.
  const bool edgesWin = fmode == 2 ? false : apart <= agreeShare;
  fused.source = edgesWin ? FusedSource::kEdges : FusedSource::kTexture;
  fused.point = edgesWin ? edges.point : texturePoint;
  (void)textureScore;
  return fused;
}

}  // namespace trellon
