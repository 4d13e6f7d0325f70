#include "lsd/gradient.h"

#include <climits>
#include <cmath>
#include <cstdlib>

level_direction* new_level_directions(image_double angles) {
  if (angles == NULL || angles->data == NULL) {
    fatal_error("new_level_directions: invalid image 'angles'.");
  }
  const size_t count = (size_t)angles->width * angles->height;
  level_direction* directions = (level_direction*)lsd_malloc(count, sizeof(level_direction));
  if (directions == NULL) fatal_error("not enough memory.");
  for (size_t i = 0; i < count; i++) {
    const double a = angles->data[i];
    if (a == ANGLE_UNDEFINED) {
      directions[i].cos_a = ANGLE_UNDEFINED;
      directions[i].sin_a = 0.0;
    } else {
      directions[i].cos_a = cos(a);
      directions[i].sin_a = sin(a);
    }
  }
  return directions;
}

image_double ll_angle_pixel_order(image_double in, double threshold, bool angles_only,
                                  unsigned int** order_p, size_t* listed_p, image_double* modgrad,
                                  level_direction** directions_p) {
  if (in == NULL || in->data == NULL || in->width == 0 || in->height == 0) {
    fatal_error("ll_angle: invalid image.");
  }
  if (threshold < 0.0) fatal_error("ll_angle: 'threshold' must be positive.");
  if (order_p == NULL || listed_p == NULL) {
    fatal_error("ll_angle_pixel_order: NULL pointer for the pixel order.");
  }
  if (modgrad == NULL) fatal_error("ll_angle: NULL pointer 'modgrad'.");

  const unsigned int width = in->width;
  const unsigned int height = in->height;
  // Pixel indices are 32-bit: a picture of 2^32 pixels would need far more memory than that.
  if ((size_t)width * height > (size_t)UINT_MAX) fatal_error("not enough memory.");
  // Every value of the four buffers is written before it is read.
  image_double g = new_image_double_unset(width, height);
  *modgrad = new_image_double_unset(width, height);
  unsigned int* order = (unsigned int*)lsd_malloc((size_t)width * height, sizeof(unsigned int));
  unsigned int* bin_size = (unsigned int*)calloc(GRADIENT_BINS, sizeof(unsigned int));
  unsigned int* bin_next = (unsigned int*)calloc(GRADIENT_BINS, sizeof(unsigned int));
  unsigned short* bin_of =
      (unsigned short*)lsd_malloc((size_t)width * height, sizeof(unsigned short));
  level_direction* directions = NULL;
  if (directions_p != NULL) {
    directions = (level_direction*)lsd_malloc((size_t)width * height, sizeof(level_direction));
    if (directions == NULL) fatal_error("not enough memory.");
  }
  if (order == NULL || bin_size == NULL || bin_next == NULL || bin_of == NULL) {
    fatal_error("not enough memory.");
  }

  // The last row and column have no 2x2 window: no angle and no magnitude.
  for (unsigned int x = 0; x < width; x++) {
    g->data[x + (size_t)(height - 1) * width] = ANGLE_UNDEFINED;
    (*modgrad)->data[x + (size_t)(height - 1) * width] = 0.0;
    if (directions != NULL) directions[x + (size_t)(height - 1) * width] = {ANGLE_UNDEFINED, 0.0};
  }
  for (unsigned int y = 0; y < height; y++) {
    g->data[(width - 1) + (size_t)y * width] = ANGLE_UNDEFINED;
    (*modgrad)->data[(width - 1) + (size_t)y * width] = 0.0;
    if (directions != NULL) directions[(width - 1) + (size_t)y * width] = {ANGLE_UNDEFINED, 0.0};
  }

  // Every window is independent of the others, so they are visited row by row, in memory order.
  const double* px = in->data;
  double* mg = (*modgrad)->data;
  double* angle = g->data;
  double max_grad = 0.0;
  for (unsigned int y = 0; y + 1 < height; y++) {
    for (unsigned int x = 0; x + 1 < width; x++) {
      size_t adr = (size_t)y * width + x;
      double com1 = px[adr + width + 1] - px[adr];
      double com2 = px[adr + 1] - px[adr + width];
      double gx = com1 + com2;
      double gy = com1 - com2;
      double norm = sqrt((gx * gx + gy * gy) * 0.25);
      mg[adr] = norm;
      if (norm <= threshold) {
        angle[adr] = ANGLE_UNDEFINED;
        if (directions != NULL) directions[adr] = {ANGLE_UNDEFINED, 0.0};
      } else {
        const double a = atan2(gx, -gy);
        angle[adr] = a;
        if (directions != NULL) directions[adr] = {cos(a), sin(a)};
        if (norm > max_grad) max_grad = norm;
      }
    }
  }

  // Magnitude bin of every window; the largest magnitude lands in the top bin. Left out of the
  // order are the windows without an angle when only those with one are asked for.
  const unsigned short kLeftOut = GRADIENT_BINS;
  for (unsigned int y = 0; y + 1 < height; y++) {
    for (unsigned int x = 0; x + 1 < width; x++) {
      size_t adr = (size_t)y * width + x;
      if (angles_only && angle[adr] == ANGLE_UNDEFINED) {
        bin_of[adr] = kLeftOut;
        continue;
      }
      unsigned int i = 0;
      if (max_grad > 0.0) i = (unsigned int)(mg[adr] * (double)GRADIENT_BINS / max_grad);
      if (i >= (unsigned int)GRADIENT_BINS) i = GRADIENT_BINS - 1;
      bin_of[adr] = (unsigned short)i;
      bin_size[i]++;
    }
  }

  // The order is the bins from the highest magnitude down, each bin in visiting order (column
  // by column, each column from the top).
  unsigned int listed = 0;
  for (int i = GRADIENT_BINS - 1; i >= 0; i--) {
    bin_next[i] = listed;
    listed += bin_size[i];
  }
  for (unsigned int x = 0; x + 1 < width; x++) {
    for (unsigned int y = 0; y + 1 < height; y++) {
      const unsigned int adr = x + y * width;
      const unsigned short bin = bin_of[adr];
      if (bin != kLeftOut) order[bin_next[bin]++] = adr;
    }
  }

  free(bin_size);
  free(bin_next);
  lsd_free(bin_of);
  *order_p = order;
  *listed_p = listed;
  if (directions_p != NULL) *directions_p = directions;
  return g;
}

image_double ll_angle(image_double in, double threshold, ordered_pixel** list_p,
                      ordered_pixel** mem_p, image_double* modgrad) {
  if (in == NULL || in->data == NULL || in->width == 0 || in->height == 0) {
    fatal_error("ll_angle: invalid image.");
  }
  if (threshold < 0.0) fatal_error("ll_angle: 'threshold' must be positive.");
  if (list_p == NULL) fatal_error("ll_angle: NULL pointer 'list_p'.");
  if (mem_p == NULL) fatal_error("ll_angle: NULL pointer 'mem_p'.");
  if (modgrad == NULL) fatal_error("ll_angle: NULL pointer 'modgrad'.");

  unsigned int* order;
  size_t listed;
  image_double g = ll_angle_pixel_order(in, threshold, false, &order, &listed, modgrad, NULL);
  // The entries are laid out in the block in list order, so that walking the list walks memory
  // forward.
  const unsigned int width = in->width;
  ordered_pixel* entries =
      (ordered_pixel*)lsd_malloc((size_t)width * in->height, sizeof(ordered_pixel));
  if (entries == NULL) fatal_error("not enough memory.");
  for (size_t k = 0; k < listed; k++) {
    entries[k].x = (int)(order[k] % width);
    entries[k].y = (int)(order[k] / width);
    entries[k].next = k + 1 < listed ? &entries[k + 1] : NULL;
  }
  lsd_free(order);
  *mem_p = entries;
  *list_p = listed > 0 ? entries : NULL;
  return g;
}
