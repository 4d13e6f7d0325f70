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
  // Every value of the buffers is written before it is read.
  image_double g = new_image_double_unset(width, height);
  *modgrad = new_image_double_unset(width, height);
  const size_t windows = (size_t)(width - 1) * (height - 1);
  unsigned int* order = (unsigned int*)lsd_malloc((size_t)width * height, sizeof(unsigned int));
  unsigned int* column_lists =
      (unsigned int*)lsd_malloc((size_t)width * height, sizeof(unsigned int));
  unsigned short* bin_of = (unsigned short*)lsd_malloc(windows + 1, sizeof(unsigned short));
  unsigned int* column_size = (unsigned int*)calloc(width, sizeof(unsigned int));
  unsigned int* bin_size = (unsigned int*)calloc(GRADIENT_BINS, sizeof(unsigned int));
  unsigned int* bin_next = (unsigned int*)calloc(GRADIENT_BINS, sizeof(unsigned int));
  level_direction* directions = NULL;
  if (directions_p != NULL) {
    directions = (level_direction*)lsd_malloc((size_t)width * height, sizeof(level_direction));
    if (directions == NULL) fatal_error("not enough memory.");
  }
  if (order == NULL || column_lists == NULL || bin_of == NULL || column_size == NULL ||
      bin_size == NULL || bin_next == NULL) {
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

  // Magnitudes, row by row in memory order, without a branch on the threshold (it would be
  // guessed wrong at every edge): every window first gets no angle, and each listed one is
  // appended to its column's list. A column's list has room for every row, and fills in row
  // order, so the lists taken column after column are the visiting order of the windows.
  const double* px = in->data;
  double* mg = (*modgrad)->data;
  double* angle = g->data;
  const unsigned int rows = height - 1;
  double max_grad = 0.0;
  for (unsigned int y = 0; y + 1 < height; y++) {
    poll_stop_check();
    for (unsigned int x = 0; x + 1 < width; x++) {
      const size_t adr = (size_t)y * width + x;
      const double com1 = px[adr + width + 1] - px[adr];
      const double com2 = px[adr + 1] - px[adr + width];
      const double gx = com1 + com2;
      const double gy = com1 - com2;
      const double norm = sqrt((gx * gx + gy * gy) * 0.25);
      mg[adr] = norm;
      angle[adr] = ANGLE_UNDEFINED;
      if (directions != NULL) directions[adr] = {ANGLE_UNDEFINED, 0.0};
      const bool has_angle = !(norm <= threshold);
      // Rarely true, so tested first.
      if (norm > max_grad && has_angle) max_grad = norm;
      column_lists[(size_t)x * rows + column_size[x]] = (unsigned int)adr;
      column_size[x] += (has_angle || !angles_only) ? 1 : 0;
    }
  }

  // The angles of the windows that have one, and the magnitude bin of every listed window (the
  // largest magnitude lands in the top bin), in visiting order.
  size_t listed = 0;
  for (unsigned int x = 0; x + 1 < width; x++) {
    poll_stop_check();
    const unsigned int* list = column_lists + (size_t)x * rows;
    for (unsigned int j = 0; j < column_size[x]; j++) {
      const size_t adr = list[j];
      const double norm = mg[adr];
      if (!(norm <= threshold)) {
        const double com1 = px[adr + width + 1] - px[adr];
        const double com2 = px[adr + 1] - px[adr + width];
        const double gx = com1 + com2;
        const double gy = com1 - com2;
        const double a = atan2(gx, -gy);
        angle[adr] = a;
        if (directions != NULL) directions[adr] = {cos(a), sin(a)};
      }
      unsigned int i = 0;
      if (max_grad > 0.0) i = (unsigned int)(norm * (double)GRADIENT_BINS / max_grad);
      if (i >= (unsigned int)GRADIENT_BINS) i = GRADIENT_BINS - 1;
      bin_of[listed++] = (unsigned short)i;
      bin_size[i]++;
    }
  }

  // The order is the bins from the highest magnitude down, each bin in visiting order.
  unsigned int start = 0;
  for (int i = GRADIENT_BINS - 1; i >= 0; i--) {
    bin_next[i] = start;
    start += bin_size[i];
  }
  size_t k = 0;
  for (unsigned int x = 0; x + 1 < width; x++) {
    const unsigned int* list = column_lists + (size_t)x * rows;
    for (unsigned int j = 0; j < column_size[x]; j++) order[bin_next[bin_of[k++]]++] = list[j];
  }

  free(column_size);
  free(bin_size);
  free(bin_next);
  lsd_free(bin_of);
  lsd_free(column_lists);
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
