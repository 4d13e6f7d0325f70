// Line segment detector, regions: growing a line-support region from a seed and approximating it
// by a rectangle, plus the alignment test and angle differences that the NFA count shares.
//
// C style, like the rest of the detector (see containers.h). Coordinates are those of the 2x2
// gradient windows (see gradient.h); angles are radians.
#ifndef TRELLON_LSD_REGION_H_
#define TRELLON_LSD_REGION_H_

#include <cmath>
#include <cstddef>

#include "lsd/containers.h"
#include "lsd/gradient.h"

struct region_point {
  int x;
  int y;
};

// A rectangle around a region: its central axis from (x1, y1) to (x2, y2), ordered along theta.
struct rect {
  double x1, y1, x2, y2;  // end points of the central axis
  double width;           // full width across the axis, pixels
  double x, y;            // centre: gradient-weighted centroid of the region
  double theta;           // axis direction, radians
  double dx, dy;          // cos(theta), sin(theta)
  double prec;            // angle tolerance, radians
  double p;               // probability that a pixel is aligned by chance
};

// True when the level-line angle `a` is defined and within `prec` of `theta`, across the +-pi
// seam. The arithmetic of every alignment test, for loops that read the angles themselves.
inline bool angle_aligned(double a, double theta, double prec) {
  // One turn and three quarters of a turn, at the precision the angle test always used.
  const double kOneTurn = 6.28318530718;
  const double kThreeQuarterTurn = 4.71238898038;
  if (a == ANGLE_UNDEFINED) return false;
  double t = fabs(theta - a);
  if (t > kThreeQuarterTurn) t = fabs(t - kOneTurn);
  return t <= prec;
}

// True when the angle at (x, y) is defined and within `prec` of `theta`, across the +-pi seam.
inline bool isaligned(int x, int y, image_double angles, double theta, double prec) {
  if (angles == NULL || angles->data == NULL) fatal_error("isaligned: invalid image 'angles'.");
  if (x < 0 || y < 0 || x >= (int)angles->width || y >= (int)angles->height) {
    fatal_error("isaligned: (x,y) out of the image.");
  }
  if (prec < 0.0) fatal_error("isaligned: 'prec' must be positive.");
  return angle_aligned(angles->data[(size_t)x + (size_t)y * angles->width], theta, prec);
}

// a - b reduced to about (-pi, pi], as an absolute value or with its sign.
double abs_angle_diff(double a, double b);
double signed_angle_diff(double a, double b);

// Grows the region of pixels connected to (x, y) whose angles agree with the running mean angle
// within `prec`. `reg` needs room for every pixel; marks the region in `used` (1 = taken).
void region_grow(int x, int y, image_double angles, region_point* reg, int* reg_size,
                 double* reg_angle, image_char used, double prec);

// A `used` value that marks a pixel without an angle. region_grow sees such a pixel as not
// taken, and its alignment test fails; region_grow_by_directions skips it without reading its
// direction, and so needs every pixel marked this way to be one without an angle.
constexpr unsigned char USED_NO_ANGLE = 2;

// region_grow with the same region, order, angle and `used`, bit for bit, faster: most alignment
// tests are decided from the pixel's level direction and the running sums of region_grow,
// without the running angle; only tests within a tiny margin of the tolerance, and the final
// angle, take atan2 of the sums as region_grow does. `directions` comes from
// new_level_directions(angles) (or ll_angle_pixel_order). Tolerances near a quarter turn or
// wider, and a `used` image of another size, take region_grow itself.
void region_grow_by_directions(int x, int y, image_double angles, const level_direction* directions,
                               region_point* reg, int* reg_size, double* reg_angle, image_char used,
                               double prec);

// The bounds of region_grow_by_directions's direction test for one tolerance, worked out once
// (two tangents): the detector grows thousands of regions with the same tolerance.
struct direction_test_bounds {
  double prec;
  bool usable;           // false: the tolerance is too wide (or not a number) for the test
  double surely_within;  // tan(prec - margin)
  double surely_beyond;  // tan(prec + margin)
};
direction_test_bounds make_direction_test_bounds(double prec);

// region_grow_by_directions with the bounds of its tolerance given, and the region angle
// computed only for regions of at least `angle_from_size` points: *reg_angle is NaN for smaller
// ones, whose angle the detector never reads.
void region_grow_within_bounds(int x, int y, image_double angles, const level_direction* directions,
                               region_point* reg, int* reg_size, double* reg_angle, image_char used,
                               const direction_test_bounds* bounds, int angle_from_size);

// Axis direction of the region from its gradient-weighted inertia about (x, y), turned by a half
// turn when it disagrees with `reg_angle` by more than `prec`.
double get_theta(region_point* reg, int reg_size, double x, double y, image_double modgrad,
                 double reg_angle, double prec);

// The rectangle that covers the region, with width at least 1.
void region2rect(region_point* reg, int reg_size, image_double modgrad, double reg_angle,
                 double prec, double p, rect* rec);

#endif  // TRELLON_LSD_REGION_H_
