// Line segment detector, gradient: level-line angles, gradient magnitudes and the pixel list in
// decreasing magnitude order (1024 bins) that seeds the regions.
//
// C style, like the rest of the detector (see containers.h). Angles are radians in (-pi, pi],
// measured from +x toward +y with y downward; pixel (x, y) holds the 2x2 window x..x+1, y..y+1.
#ifndef TRELLON_LSD_GRADIENT_H_
#define TRELLON_LSD_GRADIENT_H_

#include "lsd/containers.h"

// Stored where the gradient is too weak for an angle; compared by exact equality.
constexpr double ANGLE_UNDEFINED = -1024.0;
// Magnitude bins of the pseudo-ordering.
constexpr int GRADIENT_BINS = 1024;

struct ordered_pixel {
  int x;
  int y;
  ordered_pixel* next;
};

// Returns the angle image of `in` and fills `modgrad` (new image), `list_p` (head of the ordered
// list of all pixels but the last row and column, or NULL when there is none) and `mem_p` (the
// block that holds the list entries). The caller frees the two images and releases *mem_p
// with lsd_free.
image_double ll_angle(image_double in, double threshold, ordered_pixel** list_p,
                      ordered_pixel** mem_p, image_double* modgrad);

// The unit vector of a level-line angle a: (cos a, sin a) as cos() and sin() give them, or
// cos_a = ANGLE_UNDEFINED where the angle is undefined.
struct level_direction {
  double cos_a;
  double sin_a;
};

// The level direction of every pixel of `angles`, in the same layout. Released with lsd_free.
level_direction* new_level_directions(image_double angles);

// ll_angle with the pixel order as an array instead of a list: (*order_p)[k] is the index
// x + y * width of the k-th of the *listed_p pixels, in the order of ll_angle's list; with
// `angles_only`, the pixels without an angle are left out (the rest keep their order). Release
// *order_p with lsd_free. Unless `directions_p` is NULL, also gives the level directions that
// new_level_directions would, computed along with the angles (release with lsd_free).
image_double ll_angle_pixel_order(image_double in, double threshold, bool angles_only,
                                  unsigned int** order_p, size_t* listed_p, image_double* modgrad,
                                  level_direction** directions_p);

#endif  // TRELLON_LSD_GRADIENT_H_
