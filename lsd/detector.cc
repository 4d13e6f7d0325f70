#include "lsd/detector.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lsd/gradient.h"
#include "lsd/nfa.h"

namespace {
constexpr double kPi = 3.141592653589793;
// optimize_rect: width step, the narrowest width it makes, quarter-pixel side shift, and the
// number of tries per phase.
constexpr double kWidthStep = 0.5;
constexpr double kMinimalWidth = 0.5;
constexpr double kSideShift = 0.25;
constexpr int kTriesPerPhase = 5;
// Region seeds tried between two polls of the stop check: a poll costs far less than the seeds.
constexpr size_t kSeedsPerStopPoll = 1024;
// reduce_region_radius: each round keeps the points within this fraction of the last radius.
constexpr double kRadiusShrink = 0.75;

double dist(double x1, double y1, double x2, double y2) {
  return sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double density_of(int reg_size, const rect* rec) {
  return (double)reg_size / (dist(rec->x1, rec->y1, rec->x2, rec->y2) * rec->width);
}

// Evaluates r and adopts it into rec when strictly better than v.
void try_rect(rect* r, rect* rec, image_double angles, double log_nt, double* v) {
  double w = rect_nfa(r, angles, log_nt);
  if (w > *v) {
    *v = w;
    *rec = *r;
  }
}

// Halves the precision kTriesPerPhase times. Every try has the same rectangle, so all are
// counted in one walk, then taken in order as try_rect would.
void finer_precision(rect* rec, image_double angles, double log_nt, double* v) {
  static_assert(kTriesPerPhase == RECT_NFA_PRECISIONS, "one walk counts every try");
  rect tries[kTriesPerPhase];
  double p[kTriesPerPhase];
  double prec[kTriesPerPhase];
  rect r = *rec;
  for (int n = 0; n < kTriesPerPhase; n++) {
    r.p *= 0.5;
    r.prec = r.p * kPi;
    tries[n] = r;
    p[n] = r.p;
    prec[n] = r.prec;
  }
  double w[kTriesPerPhase];
  rect_nfa_at_precisions(&r, angles, log_nt, p, prec, w);
  for (int n = 0; n < kTriesPerPhase; n++) {
    if (w[n] > *v) {
      *v = w[n];
      *rec = tries[n];
    }
  }
}

// Narrows the rectangle by half a pixel per try; `shift` moves its axis across by that much per
// try (a quarter pixel toward one side, or 0), so that the width is taken from one side only.
void narrower(rect* rec, double shift, image_double angles, double log_nt, double* v) {
  rect r = *rec;
  for (int n = 0; n < kTriesPerPhase; n++) {
    if (r.width - kWidthStep >= kMinimalWidth) {
      if (shift != 0.0) {
        r.x1 -= shift * r.dy;
        r.y1 += shift * r.dx;
        r.x2 -= shift * r.dy;
        r.y2 += shift * r.dx;
      }
      r.width -= kWidthStep;
      try_rect(&r, rec, angles, log_nt, v);
    }
  }
}
}  // namespace

double optimize_rect(rect* rec, image_double angles, double log_nt, double nfa_threshold) {
  double v = rect_nfa(rec, angles, log_nt);
  if (v > nfa_threshold) return v;

  finer_precision(rec, angles, log_nt, &v);
  if (v > nfa_threshold) return v;
  narrower(rec, 0.0, angles, log_nt, &v);
  if (v > nfa_threshold) return v;
  narrower(rec, kSideShift, angles, log_nt, &v);
  if (v > nfa_threshold) return v;
  narrower(rec, -kSideShift, angles, log_nt, &v);
  if (v > nfa_threshold) return v;
  finer_precision(rec, angles, log_nt, &v);
  return v;
}

bool reduce_region_radius(region_point* reg, int* reg_size, image_double modgrad, double reg_angle,
                          double prec, double p, rect* rec, image_char used, image_double angles,
                          double density_th) {
  if (reg == NULL) fatal_error("reduce_region_radius: invalid pointer 'reg'.");
  if (reg_size == NULL) fatal_error("reduce_region_radius: invalid pointer 'reg_size'.");
  if (prec < 0.0) fatal_error("reduce_region_radius: 'prec' must be positive.");
  if (rec == NULL) fatal_error("reduce_region_radius: invalid pointer 'rec'.");
  if (used == NULL || used->data == NULL) {
    fatal_error("reduce_region_radius: invalid image 'used'.");
  }
  if (angles == NULL || angles->data == NULL) {
    fatal_error("reduce_region_radius: invalid image 'angles'.");
  }

  double density = density_of(*reg_size, rec);
  if (density >= density_th) return true;

  const double xc = (double)reg[0].x;
  const double yc = (double)reg[0].y;
  double rad1 = dist(xc, yc, rec->x1, rec->y1);
  double rad2 = dist(xc, yc, rec->x2, rec->y2);
  double rad = rad1 > rad2 ? rad1 : rad2;

  while (density < density_th) {
    rad *= kRadiusShrink;
    for (int i = 0; i < *reg_size; i++) {
      if (dist(xc, yc, (double)reg[i].x, (double)reg[i].y) > rad) {
        used->data[(size_t)reg[i].x + (size_t)reg[i].y * used->width] = 0;
        reg[i] = reg[*reg_size - 1];
        --(*reg_size);
        --i;  // look at the point moved in from the end
      }
    }
    if (*reg_size < 2) return false;
    region2rect(reg, *reg_size, modgrad, reg_angle, prec, p, rec);
    density = density_of(*reg_size, rec);
  }
  return true;
}

namespace {
// refine, regrowing with region_grow_by_directions when `directions` is not NULL.
bool refine_region(region_point* reg, int* reg_size, image_double modgrad, double prec, double p,
                   rect* rec, image_char used, image_double angles,
                   const level_direction* directions, double density_th) {
  if (reg == NULL) fatal_error("refine: invalid pointer 'reg'.");
  if (reg_size == NULL) fatal_error("refine: invalid pointer 'reg_size'.");
  if (prec < 0.0) fatal_error("refine: 'prec' must be positive.");
  if (rec == NULL) fatal_error("refine: invalid pointer 'rec'.");
  if (used == NULL || used->data == NULL) fatal_error("refine: invalid image 'used'.");
  if (angles == NULL || angles->data == NULL) fatal_error("refine: invalid image 'angles'.");

  if (density_of(*reg_size, rec) >= density_th) return true;

  // Tolerance for regrowing: twice the spread of the angles near the seed.
  const int xc = reg[0].x;
  const int yc = reg[0].y;
  const double ang_c = angles->data[(size_t)xc + (size_t)yc * angles->width];
  double sum = 0.0;
  double s_sum = 0.0;
  int n = 0;
  for (int i = 0; i < *reg_size; i++) {
    used->data[(size_t)reg[i].x + (size_t)reg[i].y * used->width] = 0;
    if (dist(xc, yc, reg[i].x, reg[i].y) < rec->width) {
      double angle = angles->data[(size_t)reg[i].x + (size_t)reg[i].y * angles->width];
      double ang_d = signed_angle_diff(angle, ang_c);
      sum += ang_d;
      s_sum += ang_d * ang_d;
      ++n;
    }
  }
  double mean_angle = sum / (double)n;
  double tau = 2.0 * sqrt((s_sum - 2.0 * mean_angle * sum) / (double)n + mean_angle * mean_angle);

  double new_angle;
  if (directions != NULL) {
    // A region of fewer than two points is rejected without its angle.
    const direction_test_bounds bounds = make_direction_test_bounds(tau);
    region_grow_within_bounds(xc, yc, angles, directions, reg, reg_size, &new_angle, used, &bounds,
                              2);
  } else {
    region_grow(xc, yc, angles, reg, reg_size, &new_angle, used, tau);
  }
  if (*reg_size < 2) return false;
  region2rect(reg, *reg_size, modgrad, new_angle, prec, p, rec);

  if (density_of(*reg_size, rec) < density_th) {
    return reduce_region_radius(reg, reg_size, modgrad, new_angle, prec, p, rec, used, angles,
                                density_th);
  }
  return true;
}
}  // namespace

// The region angle is not needed: a regrown region brings its own.
bool refine(region_point* reg, int* reg_size, image_double modgrad, double /*reg_angle*/,
            double prec, double p, rect* rec, image_char used, image_double angles,
            double density_th) {
  return refine_region(reg, reg_size, modgrad, prec, p, rec, used, angles, NULL, density_th);
}

void free_line_segments(LineSegment* segments) { free(segments); }

LineSegment* detect_line_segments(int X, int Y, const double* img, double scale, double sigma_scale,
                                  double quant, double ang_th, double nfa_threshold,
                                  double density_th, int* count) {
  ntuple_list out = new_ntuple_list(7);

  if (img == NULL || X <= 0 || Y <= 0) fatal_error("invalid image input.");
  if (scale <= 0.0) fatal_error("'scale' value must be positive.");
  if (sigma_scale <= 0.0) fatal_error("'sigma_scale' value must be positive.");
  if (quant < 0.0) fatal_error("'quant' value must be positive.");
  if (ang_th <= 0.0 || ang_th >= 180.0) {
    fatal_error("'ang_th' value must be in the range (0,180).");
  }
  if (density_th < 0.0 || density_th > 1.0) {
    fatal_error("'density_th' value must be in the range [0,1].");
  }

  const double prec = kPi * ang_th / 180.0;
  const double p = ang_th / 180.0;
  const double grad_threshold = quant / sin(prec);

  // The view never writes through its pointer.
  image_double image = new_image_double_ptr((unsigned int)X, (unsigned int)Y, (double*)img);
  // The seeding order of ll_angle's list, as an array of pixel indices. Pixels without an angle
  // never seed a region: they are left out.
  unsigned int* order;
  size_t listed;
  level_direction* directions;
  image_double modgrad;
  image_double angles;
  if (scale != 1.0) {
    image_double scaled = gaussian_sampler(image, scale, sigma_scale);
    angles =
        ll_angle_pixel_order(scaled, grad_threshold, true, &order, &listed, &modgrad, &directions);
    free_image_double(scaled);
  } else {
    angles =
        ll_angle_pixel_order(image, grad_threshold, true, &order, &listed, &modgrad, &directions);
  }
  const unsigned int xsize = angles->width;
  const unsigned int ysize = angles->height;

  const double log_nt = 5.0 * (log10((double)xsize) + log10((double)ysize)) / 2.0 + log10(11.0);
  const int min_reg_size = (int)(-log_nt / log10(p));

  // Pixels without an angle are marked up front: region growing then tells them from the byte
  // image alone, without reading their direction.
  image_char used = new_image_char(xsize, ysize);
  for (size_t i = 0; i < (size_t)xsize * ysize; i++) {
    used->data[i] = angles->data[i] == ANGLE_UNDEFINED ? USED_NO_ANGLE : 0;
  }
  // Region points are written before they are read.
  region_point* reg = (region_point*)lsd_malloc((size_t)xsize * ysize, sizeof(region_point));
  if (reg == NULL) fatal_error("not enough memory!");

  const direction_test_bounds bounds = make_direction_test_bounds(prec);
  int reg_size;
  double reg_angle;
  rect rec;
  for (size_t k = 0; k < listed; k++) {
    if (k % kSeedsPerStopPoll == 0) poll_stop_check();
    const size_t adr = order[k];
    if (used->data[adr] != 0) continue;

    // A region too small to examine is skipped without its angle.
    region_grow_within_bounds((int)(adr % xsize), (int)(adr / xsize), angles, directions, reg,
                              &reg_size, &reg_angle, used, &bounds, min_reg_size);
    if (reg_size < min_reg_size) continue;

    region2rect(reg, reg_size, modgrad, reg_angle, prec, p, &rec);
    if (!refine_region(reg, &reg_size, modgrad, prec, p, &rec, used, angles, directions,
                       density_th)) {
      continue;
    }

    double log_nfa = optimize_rect(&rec, angles, log_nt, nfa_threshold);
    if (log_nfa <= nfa_threshold) continue;

    // Region points index 2x2 gradient windows; a window's centre is half a pixel further on.
    rec.x1 += 0.5;
    rec.y1 += 0.5;
    rec.x2 += 0.5;
    rec.y2 += 0.5;
    if (scale != 1.0) {
      rec.x1 /= scale;
      rec.y1 /= scale;
      rec.x2 /= scale;
      rec.y2 /= scale;
      rec.width /= scale;
    }
    add_7tuple(out, rec.x1, rec.y1, rec.x2, rec.y2, rec.width, rec.p, log_nfa);
  }

  free(image);  // the view only, not the caller's array
  free_image_double(angles);
  free_image_double(modgrad);
  free_image_char(used);
  lsd_free(reg);
  lsd_free(order);
  lsd_free(directions);

  if (out->count > (unsigned int)INT_MAX) fatal_error("too many detections to fit in an INT.");
  if (count != NULL) *count = (int)out->count;
  // One record more than needed, so that an empty result is still a valid allocation.
  LineSegment* segments = (LineSegment*)malloc(((size_t)out->count + 1) * sizeof(LineSegment));
  if (segments == NULL) fatal_error("not enough memory.");
  for (unsigned int i = 0; i < out->count; i++) {
    const double* t = out->values + (size_t)i * 7;
    segments[i] = LineSegment{t[0], t[1], t[2], t[3], t[4], t[5], t[6]};
  }
  free_ntuple_list(out);
  return segments;
}
