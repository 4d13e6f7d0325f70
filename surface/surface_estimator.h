// SurfaceEstimator: the vanishing point from the walkway's own surface.
//
// What a person follows is the path itself: a region of one surface (paving, asphalt, gravel,
// brick) that starts at the bottom of the picture, under the walker, and narrows toward the
// vanishing point between two borders (a kerb, a grass edge, the foot of a wall or a hedge). The
// picture is shrunk to a small working picture; every pixel is scored by how much it looks like
// the surface under the walker (colour and local roughness against the evenest of a few patches at
// the bottom middle): +1 alike, -1 unlike. The triangle with its apex in the upper four fifths and
// its base on the bottom edge of the picture that holds the most of that score (the rows nearest
// the apex counting less) is the surface, its two sides the borders, and its apex the estimate. A
// surface whose borders do not part it from what lies beside it gives no estimate.
//
// The search is exact on its grids: for every apex the best pair of borders is found in one pass
// over the base points, because a triangle's sum is the difference of the sums left of its two
// sides, each read from the rows' running sums. Not thread-safe: one estimator per thread; an
// estimator keeps its buffers between pictures. Coordinates: x from the left, y from the top, pixel
// centres at whole numbers.
#ifndef TRELLON_SURFACE_SURFACE_ESTIMATOR_H_
#define TRELLON_SURFACE_SURFACE_ESTIMATOR_H_

#include <opencv2/core.hpp>

#include "surface/surface_options.h"
#include "timing/stage_times.h"

namespace trellon {

// The working picture the surface is found on: small enough for the search to stay cheap, large
// enough for a narrow path's borders (a 640x480 picture's 8 pixels to one working pixel).
inline constexpr int kSurfaceWorkingWidth = 80;
inline constexpr int kSurfaceWorkingHeight = 60;

// The steps of one estimate, as SurfaceEstimate::stages names them: the likeness of every working
// pixel to the surface (shrinking, colour and roughness, the evenest patch), then the search for
// the triangle and its borders' contrast.
inline constexpr char kSurfaceLikenessStage[] = "surface_likeness";
inline constexpr char kSurfaceSearchStage[] = "surface_search";

struct SurfaceEstimate {
  cv::Point2f point;  // in the picture's pixels; (0, 0) when not found
  // The borders, from the apex to where they leave the picture's bottom edge (which may lie beside
  // the picture), x0, y0, x1, y1 in the picture's pixels; zero when not found.
  cv::Vec4f leftBorder, rightBorder;
  // How clearly the borders part the surface from its sides: the weaker border's contrast, the
  // mean likeness just inside it less the mean just outside it, halved (0..1).
  float confidence = 0;
  // False for a picture the estimator cannot use (empty, not 8-bit BGR, smaller than the working
  // picture) and when confidence is below the estimator's SurfaceOptions::minConfidence.
  bool found = false;
  // The two steps above, in that order, with their milliseconds; 0 for those a picture
  // the estimator could not use did not reach.
  StageTimes stages = {{kSurfaceLikenessStage}, {kSurfaceSearchStage}};
};

// The least border contrast (SurfaceEstimate::confidence) that counts as a surface with borders,
// by default: an even picture, or one whose bottom is all alike, scores near 0.
inline constexpr float kMinSurfaceConfidence = SurfaceOptions().minConfidence;

// A picture is first shrunk to this size (area interpolation), the texture estimator's working
// picture, then to twice the working picture: a caller that shrank it already passes it on.
inline constexpr int kSurfacePreparedWidth = 320;
inline constexpr int kSurfacePreparedHeight = 240;

class SurfaceEstimator {
 public:
  // `options` must be valid (SurfaceOptions::IsValid).
  explicit SurfaceEstimator(const SurfaceOptions& options = SurfaceOptions());
  const SurfaceOptions& options() const { return options_; }

  // `picture`: 8-bit BGR, at least the working picture's size. `prepared`, when given: `picture`
  // shrunk to kSurfacePreparedWidth x kSurfacePreparedHeight by cv::resize with INTER_AREA, which
  // the estimate then does not do again (the same result).
  SurfaceEstimate Estimate(const cv::Mat& picture, const cv::Mat& prepared = cv::Mat());

  // The latest estimate's likeness to the surface, CV_32F of the working picture's size, -1..1;
  // empty before the first estimate and after a picture it could not use.
  const cv::Mat& likeness() const { return likeness_; }
  // The latest estimate's best triangle score for every apex of the coarse grid (CV_32F,
  // kSurfaceApexRows x kSurfaceApexColumns, apex (c, r) at SurfaceApex(c, r) in the working
  // picture), as a share of the best: 1 at the best apex, 0 or less where no triangle holds
  // surface.
  const cv::Mat& apexScore() const { return apexScore_; }

  // Between a picture of `size` and the working picture (pixel centres kept in place).
  static cv::Point2f WorkingPoint(cv::Point2f picturePoint, cv::Size size);
  static cv::Point2f PicturePoint(cv::Point2f workingPoint, cv::Size size);

 private:
  SurfaceOptions options_;
  cv::Mat prepared_, small_, lab_, likeness_, rowSums_, table_, apexScore_;
};

// The coarse grid of apexes: every other working pixel across and down to kSurfaceApexRows.
inline constexpr int kSurfaceApexStep = 2;
inline constexpr int kSurfaceApexColumns = kSurfaceWorkingWidth / kSurfaceApexStep;
inline constexpr int kSurfaceApexRows = 24;
cv::Point2f SurfaceApex(int column, int row);

// An apex score map's value at a working-picture point, bilinear between the grid's apexes (the
// nearest border apex's outside the grid); 0 for an empty map.
float SurfaceScoreAt(const cv::Mat& apexScore, cv::Point2f workingPoint);

}  // namespace trellon

#endif  // TRELLON_SURFACE_SURFACE_ESTIMATOR_H_
