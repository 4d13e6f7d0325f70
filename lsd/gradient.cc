#include "lsd/gradient.h"

#include <cmath>
#include <cstdlib>

image_double ll_angle(image_double in, double threshold, ordered_pixel** list_p,
                      ordered_pixel** mem_p, image_double* modgrad) {
  if (in == NULL || in->data == NULL || in->width == 0 || in->height == 0) {
    fatal_error("ll_angle: invalid image.");
  }
  if (threshold < 0.0) fatal_error("ll_angle: 'threshold' must be positive.");
  if (list_p == NULL) fatal_error("ll_angle: NULL pointer 'list_p'.");
  if (mem_p == NULL) fatal_error("ll_angle: NULL pointer 'mem_p'.");
  if (modgrad == NULL) fatal_error("ll_angle: NULL pointer 'modgrad'.");

  const unsigned int width = in->width;
  const unsigned int height = in->height;
  // Every value of the four buffers is written before it is read.
  image_double g = new_image_double_unset(width, height);
  *modgrad = new_image_double_unset(width, height);
  *mem_p = (ordered_pixel*)lsd_malloc((size_t)width * height, sizeof(ordered_pixel));
  unsigned int* bin_size = (unsigned int*)calloc(GRADIENT_BINS, sizeof(unsigned int));
  unsigned int* bin_next = (unsigned int*)calloc(GRADIENT_BINS, sizeof(unsigned int));
  unsigned short* bin_of =
      (unsigned short*)lsd_malloc((size_t)width * height, sizeof(unsigned short));
  if (*mem_p == NULL || bin_size == NULL || bin_next == NULL || bin_of == NULL) {
    fatal_error("not enough memory.");
  }

  // The last row and column have no 2x2 window: no angle and no magnitude.
  for (unsigned int x = 0; x < width; x++) {
    g->data[x + (size_t)(height - 1) * width] = ANGLE_UNDEFINED;
    (*modgrad)->data[x + (size_t)(height - 1) * width] = 0.0;
  }
  for (unsigned int y = 0; y < height; y++) {
    g->data[(width - 1) + (size_t)y * width] = ANGLE_UNDEFINED;
    (*modgrad)->data[(width - 1) + (size_t)y * width] = 0.0;
  }

  // Every window is independent of the others, so they are visited row by row, in memory order.
  const double* px = in->data;
  double* mg = (*modgrad)->data;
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
        g->data[adr] = ANGLE_UNDEFINED;
      } else {
        g->data[adr] = atan2(gx, -gy);
        if (norm > max_grad) max_grad = norm;
      }
    }
  }

  // Magnitude bin of every window; the largest magnitude lands in the top bin.
  for (unsigned int y = 0; y + 1 < height; y++) {
    for (unsigned int x = 0; x + 1 < width; x++) {
      size_t adr = (size_t)y * width + x;
      unsigned int i = 0;
      if (max_grad > 0.0) i = (unsigned int)(mg[adr] * (double)GRADIENT_BINS / max_grad);
      if (i >= (unsigned int)GRADIENT_BINS) i = GRADIENT_BINS - 1;
      bin_of[adr] = (unsigned short)i;
      bin_size[i]++;
    }
  }

  // The list is the bins from the highest magnitude down, each bin in visiting order (column by
  // column, each column from the top). The entries are laid out in the block in list order, so
  // that walking the list walks memory forward.
  unsigned int listed = 0;
  for (int i = GRADIENT_BINS - 1; i >= 0; i--) {
    bin_next[i] = listed;
    listed += bin_size[i];
  }
  ordered_pixel* entries = *mem_p;
  for (unsigned int x = 0; x + 1 < width; x++) {
    for (unsigned int y = 0; y + 1 < height; y++) {
      ordered_pixel* entry = &entries[bin_next[bin_of[(size_t)y * width + x]]++];
      entry->x = (int)x;
      entry->y = (int)y;
    }
  }
  for (unsigned int k = 0; k + 1 < listed; k++) entries[k].next = &entries[k + 1];
  if (listed > 0) entries[listed - 1].next = NULL;
  *list_p = listed > 0 ? entries : NULL;

  free(bin_size);
  free(bin_next);
  lsd_free(bin_of);
  return g;
}
