#include "estimation/line_crossing.h"

#include <algorithm>
#include <cmath>

namespace trellon {

cv::Point2f LineCrossingNear(cv::Point2f start, const std::vector<LineRecord>& lines,
                             cv::Point2f linesFrame, double diagonal,
                             std::vector<cv::Vec4f>* crossing) {
  const double reach = kCrossingReach * diagonal;
  double x = start.x, y = start.y;
  std::vector<cv::Vec4f> taken, met;  // only for `crossing`
  for (int round = 0; round < kCrossingRounds; ++round) {
    // The weighted least squares of the distances to the lines: each line n . p = c, n its unit
    // normal, weighs its length; the normal equations A p = b in closed form.
    double a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0, weight = 0;
    int taking = 0;
    taken.clear();
    for (const LineRecord& line : lines) {
      if (line.valid == 0) continue;
      const double x0 = line.x0 - linesFrame.x, y0 = line.y0 - linesFrame.y;
      const double dx = line.x1 - line.x0, dy = line.y1 - line.y0;
      const double length = std::hypot(dx, dy);
      if (!(length > 0) || std::max(y0, y0 + dy) <= y) continue;
      const double nx = -dy / length, ny = dx / length;
      const double c = nx * x0 + ny * y0;
      if (!(std::fabs(nx * x + ny * y - c) < reach)) continue;
      a11 += length * nx * nx;
      a12 += length * nx * ny;
      a22 += length * ny * ny;
      b1 += length * nx * c;
      b2 += length * ny * c;
      weight += length;
      ++taking;
      if (crossing != nullptr) {
        taken.emplace_back(static_cast<float>(x0), static_cast<float>(y0),
                           static_cast<float>(x0 + dx), static_cast<float>(y0 + dy));
      }
    }
    if (taking < 2) break;
    // The eigenvalues of the symmetric A: how far the lines' directions spread.
    const double half = (a11 + a22) / 2;
    const double root = std::hypot((a11 - a22) / 2, a12);
    if (!(half - root >= kCrossingLeastSpread * (half + root))) break;
    // The pull toward the start, kCrossingStartPull * weight * |p - start|^2 / 2: half of it on
    // each axis, as a line's unit normal shares its weight between the two.
    const double pull = kCrossingStartPull * weight / 2;
    a11 += pull;
    a22 += pull;
    b1 += pull * start.x;
    b2 += pull * start.y;
    const double determinant = a11 * a22 - a12 * a12;
    x = (a22 * b1 - a12 * b2) / determinant;
    y = (a11 * b2 - a12 * b1) / determinant;
    met.swap(taken);
  }
  const bool near = std::hypot(x - start.x, y - start.y) <= kCrossingMostMove * diagonal;
  if (crossing != nullptr) {
    crossing->clear();
    if (near) crossing->swap(met);
  }
  if (!near) return start;
  return cv::Point2f(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace trellon
