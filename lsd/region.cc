#include "lsd/region.h"

#include <cmath>

#include "lsd/gradient.h"

namespace {
constexpr double kPi = 3.141592653589793;
// One turn, at the precision the angle reductions always used.
constexpr double kOneTurn = 6.28318530718;
// region_grow_by_directions: tolerances up to this take the direction test. Below a quarter turn
// the seam reduction of the angle test cannot change a result, and every taken pixel lengthens
// the sum of unit vectors (by at least cos 1.4 along it), so the sum never comes near zero.
constexpr double kDirectionTestLimit = 1.4;
// Tests whose angle lies within this of the tolerance go to the angle test. The direction test
// and the angle test disagree by rounding only (some 1e-15 rad; the one-turn constant's 4e-13
// included), far inside this margin.
constexpr double kDirectionMargin = 1e-7;
// Region points ahead of the one being grown whose neighbourhood is prefetched.
constexpr int kPrefetchAhead = 3;
}  // namespace

double signed_angle_diff(double a, double b) {
  double d = a - b;
  while (d <= -kPi) d += kOneTurn;
  while (d > kPi) d -= kOneTurn;
  return d;
}

double abs_angle_diff(double a, double b) { return fabs(signed_angle_diff(a, b)); }

namespace {
// region_grow's argument checks, in their order; the direction-based loop makes the same.
void check_region_grow_arguments(int x, int y, image_double angles, region_point* reg,
                                 int* reg_size, double* reg_angle, image_char used) {
  if (angles != NULL && (x < 0 || y < 0 || x >= (int)angles->width || y >= (int)angles->height)) {
    fatal_error("region_grow: (x,y) out of the image.");
  }
  if (angles == NULL || angles->data == NULL) fatal_error("region_grow: invalid image 'angles'.");
  if (reg == NULL) fatal_error("region_grow: invalid 'reg'.");
  if (reg_size == NULL) fatal_error("region_grow: invalid pointer 'reg_size'.");
  if (reg_angle == NULL) fatal_error("region_grow: invalid pointer 'reg_angle'.");
  if (used == NULL || used->data == NULL) fatal_error("region_grow: invalid image 'used'.");
}
}  // namespace

void region_grow(int x, int y, image_double angles, region_point* reg, int* reg_size,
                 double* reg_angle, image_char used, double prec) {
  check_region_grow_arguments(x, y, angles, reg, reg_size, reg_angle, used);

  // Everything the loop reads lives in locals: stores into `used` (bytes) would otherwise make
  // the compiler reload the images' fields and the outputs after every taken pixel.
  const double* angle_data = angles->data;
  unsigned char* used_data = used->data;
  const size_t aw = angles->width;
  const int uw = (int)used->width;
  const int uh = (int)used->height;
  // A used image larger than the angles would send the alignment test outside them.
  const bool used_within_angles = uw <= (int)angles->width && uh <= (int)angles->height;

  reg[0].x = x;
  reg[0].y = y;
  int size = 1;
  double angle = angle_data[(size_t)x + (size_t)y * aw];
  double sumdx = cos(angle);
  double sumdy = sin(angle);
  used_data[(size_t)x + (size_t)y * uw] = 1;

  for (int i = 0; i < size; i++) {
    const int px = reg[i].x;
    const int py = reg[i].y;
    for (int xx = px - 1; xx <= px + 1; xx++) {
      if (xx < 0 || xx >= uw) continue;
      for (int yy = py - 1; yy <= py + 1; yy++) {
        if (yy < 0 || yy >= uh) continue;
        unsigned char* u = &used_data[(size_t)xx + (size_t)yy * uw];
        if (*u == 1) continue;
        if (!used_within_angles && (xx >= (int)angles->width || yy >= (int)angles->height)) {
          fatal_error("isaligned: (x,y) out of the image.");
        }
        if (prec < 0.0) fatal_error("isaligned: 'prec' must be positive.");
        const double a = angle_data[(size_t)xx + (size_t)yy * aw];
        if (!angle_aligned(a, angle, prec)) continue;
        *u = 1;
        reg[size].x = xx;
        reg[size].y = yy;
        ++size;
        sumdx += cos(a);
        sumdy += sin(a);
        angle = atan2(sumdy, sumdx);
      }
    }
  }
  *reg_size = size;
  *reg_angle = angle;
}

direction_test_bounds make_direction_test_bounds(double prec) {
  direction_test_bounds bounds;
  bounds.prec = prec;
  // NaN fails the first comparison too.
  bounds.usable = prec >= 0.0 && prec <= kDirectionTestLimit;
  // With S the sum vector and v the unit vector of a pixel's angle, the angle between them is
  // within the tolerance when v . S > 0 and |v x S| <= tan(prec) (v . S). The two bounds leave
  // out the margin on either side.
  bounds.surely_within = bounds.usable ? tan(prec - kDirectionMargin) : 0.0;
  bounds.surely_beyond = bounds.usable ? tan(prec + kDirectionMargin) : 0.0;
  return bounds;
}

void region_grow_by_directions(int x, int y, image_double angles, const level_direction* directions,
                               region_point* reg, int* reg_size, double* reg_angle, image_char used,
                               double prec) {
  const direction_test_bounds bounds = make_direction_test_bounds(prec);
  region_grow_within_bounds(x, y, angles, directions, reg, reg_size, reg_angle, used, &bounds, 0);
}

void region_grow_within_bounds(int x, int y, image_double angles, const level_direction* directions,
                               region_point* reg, int* reg_size, double* reg_angle, image_char used,
                               const direction_test_bounds* bounds, int angle_from_size) {
  check_region_grow_arguments(x, y, angles, reg, reg_size, reg_angle, used);
  if (directions == NULL) fatal_error("region_grow_by_directions: invalid 'directions'.");
  if (bounds == NULL) fatal_error("region_grow_within_bounds: invalid 'bounds'.");
  const double prec = bounds->prec;
  if (!bounds->usable || used->width != angles->width || used->height != angles->height) {
    region_grow(x, y, angles, reg, reg_size, reg_angle, used, prec);
    return;
  }

  const double surely_within = bounds->surely_within;
  const double surely_beyond = bounds->surely_beyond;
  const double* angle_data = angles->data;
  unsigned char* used_data = used->data;
  const int width = (int)used->width;
  const int height = (int)used->height;

  const size_t seed = (size_t)x + (size_t)y * width;
  reg[0].x = x;
  reg[0].y = y;
  int size = 1;
  // The region angle, valid while `angle_is_current`; region_grow recomputes it after every
  // taken pixel, here it waits until a test or the result needs it. Alone, the seed gives its
  // own angle, read only then: most regions never need the angle image.
  double angle = 0.0;
  bool angle_is_current = false;
  double sumdx = directions[seed].cos_a;
  double sumdy = directions[seed].sin_a;
  used_data[seed] = 1;

  for (int i = 0; i < size; i++) {
    const int px = reg[i].x;
    const int py = reg[i].y;
    // The directions of a point's neighbours are mostly not in the cache yet: ask for those of
    // a point a few places ahead in the queue while this one is tested.
    if (i + kPrefetchAhead < size) {
      const region_point ahead = reg[i + kPrefetchAhead];
      for (int yy = ahead.y - 1; yy <= ahead.y + 1; yy++) {
        if (yy < 0 || yy >= height) continue;
        const size_t row = (size_t)yy * width;
        __builtin_prefetch(&directions[row + (size_t)(ahead.x > 0 ? ahead.x - 1 : 0)]);
        __builtin_prefetch(
            &directions[row + (size_t)(ahead.x + 1 < width ? ahead.x + 1 : ahead.x)]);
      }
    }
    for (int xx = px - 1; xx <= px + 1; xx++) {
      if (xx < 0 || xx >= width) continue;
      for (int yy = py - 1; yy <= py + 1; yy++) {
        if (yy < 0 || yy >= height) continue;
        const size_t adr = (size_t)xx + (size_t)yy * width;
        if (used_data[adr] == 1 || used_data[adr] == USED_NO_ANGLE) continue;
        const level_direction v = directions[adr];
        if (v.cos_a == ANGLE_UNDEFINED) continue;
        const double along = v.cos_a * sumdx + v.sin_a * sumdy;
        const double across = fabs(v.sin_a * sumdx - v.cos_a * sumdy);
        bool aligned;
        if (along > 0.0 && across <= surely_within * along) {
          aligned = true;
        } else if (across > surely_beyond * along) {
          aligned = false;
        } else {
          if (!angle_is_current) {
            angle = size == 1 ? angle_data[seed] : atan2(sumdy, sumdx);
            angle_is_current = true;
          }
          aligned = angle_aligned(angle_data[adr], angle, prec);
        }
        if (!aligned) continue;
        used_data[adr] = 1;
        reg[size].x = xx;
        reg[size].y = yy;
        ++size;
        sumdx += v.cos_a;
        sumdy += v.sin_a;
        angle_is_current = false;
      }
    }
  }
  *reg_size = size;
  if (size < angle_from_size) {
    *reg_angle = NAN;
    return;
  }
  if (!angle_is_current) angle = size == 1 ? angle_data[seed] : atan2(sumdy, sumdx);
  *reg_angle = angle;
}

double get_theta(region_point* reg, int reg_size, double x, double y, image_double modgrad,
                 double reg_angle, double prec) {
  if (reg == NULL) fatal_error("get_theta: invalid region.");
  if (reg_size <= 1) fatal_error("get_theta: region size <= 1.");
  if (modgrad == NULL || modgrad->data == NULL) fatal_error("get_theta: invalid 'modgrad'.");
  if (prec < 0.0) fatal_error("get_theta: 'prec' must be positive.");

  double Ixx = 0.0;
  double Iyy = 0.0;
  double Ixy = 0.0;
  for (int i = 0; i < reg_size; i++) {
    double weight = modgrad->data[(size_t)reg[i].x + (size_t)reg[i].y * modgrad->width];
    double ddx = (double)reg[i].x - x;
    double ddy = (double)reg[i].y - y;
    Ixx += ddy * ddy * weight;
    Iyy += ddx * ddx * weight;
    Ixy -= ddx * ddy * weight;
  }
  if (nearly_equal(Ixx, 0.0) && nearly_equal(Iyy, 0.0) && nearly_equal(Ixy, 0.0)) {
    fatal_error("get_theta: null inertia matrix.");
  }

  // The smaller eigenvalue's eigenvector is the direction of least inertia: the axis.
  double lambda = 0.5 * (Ixx + Iyy - sqrt((Ixx - Iyy) * (Ixx - Iyy) + 4.0 * Ixy * Ixy));
  double theta = fabs(Ixx) > fabs(Iyy) ? atan2(lambda - Ixx, Ixy) : atan2(Ixy, lambda - Iyy);
  if (abs_angle_diff(theta, reg_angle) > prec) theta += kPi;
  return theta;
}

void region2rect(region_point* reg, int reg_size, image_double modgrad, double reg_angle,
                 double prec, double p, rect* rec) {
  if (reg == NULL) fatal_error("region2rect: invalid region.");
  if (reg_size <= 1) fatal_error("region2rect: region size <= 1.");
  if (modgrad == NULL || modgrad->data == NULL) {
    fatal_error("region2rect: invalid image 'modgrad'.");
  }
  if (rec == NULL) fatal_error("region2rect: invalid 'rec'.");

  double x = 0.0;
  double y = 0.0;
  double sum = 0.0;
  for (int i = 0; i < reg_size; i++) {
    double weight = modgrad->data[(size_t)reg[i].x + (size_t)reg[i].y * modgrad->width];
    x += (double)reg[i].x * weight;
    y += (double)reg[i].y * weight;
    sum += weight;
  }
  if (sum <= 0.0) fatal_error("region2rect: weights sum equal to zero.");
  x /= sum;
  y /= sum;

  double theta = get_theta(reg, reg_size, x, y, modgrad, reg_angle, prec);
  double dx = cos(theta);
  double dy = sin(theta);
  double l_min = 0.0, l_max = 0.0, w_min = 0.0, w_max = 0.0;
  for (int i = 0; i < reg_size; i++) {
    double l = ((double)reg[i].x - x) * dx + ((double)reg[i].y - y) * dy;
    double w = ((double)reg[i].y - y) * dx - ((double)reg[i].x - x) * dy;
    if (l > l_max) l_max = l;
    if (l < l_min) l_min = l;
    if (w > w_max) w_max = w;
    if (w < w_min) w_min = w;
  }

  rec->x1 = x + l_min * dx;
  rec->y1 = y + l_min * dy;
  rec->x2 = x + l_max * dx;
  rec->y2 = y + l_max * dy;
  rec->width = w_max - w_min;
  rec->x = x;
  rec->y = y;
  rec->theta = theta;
  rec->dx = dx;
  rec->dy = dy;
  rec->prec = prec;
  rec->p = p;
  if (rec->width < 1.0) rec->width = 1.0;
}
