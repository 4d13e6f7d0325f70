// Line segment detector: the entry point `detect_line_segments`, an a-contrario detector (regions
// of aligned level lines, approximated by rectangles, kept when their number of false alarms is
// small) with a refinement of regions whose rectangle is too sparse.
//
// C style, like the rest of the detector (see containers.h). End points are in input pixels with
// pixel centres at integer positions, x to the right, y downward; angles are degrees for `ang_th`
// and radians inside. Safe to run on several threads at once (see nfa.h).
#ifndef TRELLON_LSD_DETECTOR_H_
#define TRELLON_LSD_DETECTOR_H_

#include "lsd/containers.h"
#include "lsd/region.h"

// One detected segment. (x1, y1) lies at the smallest projection of its region on the segment's
// direction, (x2, y2) at the largest.
struct LineSegment {
  double x1, y1, x2, y2;
  double width;      // width of the segment's rectangle, pixels
  double p;          // precision of the final rectangle: ang_th / 180 halved 0 to 10 times
  double nfa_score;  // -log10(NFA); always greater than nfa_threshold
};

// Detects the segments of the X x Y image `img` (pixel (x, y) at img[x + y * X]; read only).
// Returns a malloc'ed array of *count segments, in the order found, which the caller releases
// with free_line_segments. Parameters (valid range):
//   scale         resampling factor before analysis, 1 = none (> 0)
//   sigma_scale   sigma of the down-sampler: sigma_scale / scale when scale < 1 (> 0)
//   quant         bound on the gradient quantisation error (>= 0)
//   ang_th        angle tolerance, degrees (0, 180)
//   nfa_threshold a rectangle is a segment when -log10(NFA) is greater than this
//   density_th    minimal density of region points in the rectangle [0, 1]
// Invalid parameters end the process through fatal_error.
LineSegment* detect_line_segments(int X, int Y, const double* img, double scale, double sigma_scale,
                                  double quant, double ang_th, double nfa_threshold,
                                  double density_th, int* count);
void free_line_segments(LineSegment* segments);

// Tries narrower, shifted and more precise variants of `rec`; leaves the best one in `rec` and
// returns its -log10(NFA).
double optimize_rect(rect* rec, image_double angles, double log_nt, double nfa_threshold);

// Keeps a region whose rectangle is dense enough, else regrows it from its seed with a tolerance
// from the angles near the seed and, if still too sparse, shrinks it. False rejects the region.
bool refine(region_point* reg, int* reg_size, image_double modgrad, double reg_angle, double prec,
            double p, rect* rec, image_char used, image_double angles, double density_th);

// Removes the points farthest from the seed until the rectangle is dense enough. False rejects.
bool reduce_region_radius(region_point* reg, int* reg_size, image_double modgrad, double reg_angle,
                          double prec, double p, rect* rec, image_char used, image_double angles,
                          double density_th);

#endif  // TRELLON_LSD_DETECTOR_H_
