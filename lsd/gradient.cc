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
  image_double g = new_image_double(width, height);
  *modgrad = new_image_double(width, height);
  *mem_p = (ordered_pixel*)calloc((size_t)width * height, sizeof(ordered_pixel));
  ordered_pixel** bin_start = (ordered_pixel**)calloc(GRADIENT_BINS, sizeof(ordered_pixel*));
  ordered_pixel** bin_end = (ordered_pixel**)calloc(GRADIENT_BINS, sizeof(ordered_pixel*));
  if (*mem_p == NULL || bin_start == NULL || bin_end == NULL) fatal_error("not enough memory.");

  // The last row and column have no 2x2 window.
  for (unsigned int x = 0; x < width; x++)
    g->data[x + (size_t)(height - 1) * width] = ANGLE_UNDEFINED;
  for (unsigned int y = 0; y < height; y++)
    g->data[(width - 1) + (size_t)y * width] = ANGLE_UNDEFINED;

  const double* px = in->data;
  double* mg = (*modgrad)->data;
  double max_grad = 0.0;
  for (unsigned int x = 0; x + 1 < width; x++) {
    for (unsigned int y = 0; y + 1 < height; y++) {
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

  // Bucket the pixels by magnitude, keeping the column-by-column visiting order inside a bin.
  ordered_pixel* next_entry = *mem_p;
  for (unsigned int x = 0; x + 1 < width; x++) {
    for (unsigned int y = 0; y + 1 < height; y++) {
      double norm = mg[(size_t)y * width + x];
      unsigned int i = 0;
      if (max_grad > 0.0) i = (unsigned int)(norm * (double)GRADIENT_BINS / max_grad);
      if (i >= (unsigned int)GRADIENT_BINS) i = GRADIENT_BINS - 1;
      ordered_pixel* entry = next_entry++;
      entry->x = (int)x;
      entry->y = (int)y;
      entry->next = NULL;
      if (bin_end[i] == NULL) {
        bin_start[i] = entry;
      } else {
        bin_end[i]->next = entry;
      }
      bin_end[i] = entry;
    }
  }

  // Chain the bins from the highest magnitude down.
  int i = GRADIENT_BINS - 1;
  while (i > 0 && bin_start[i] == NULL) i--;
  ordered_pixel* head = bin_start[i];
  ordered_pixel* last = bin_end[i];
  if (head != NULL) {
    for (i--; i >= 0; i--) {
      if (bin_start[i] != NULL) {
        last->next = bin_start[i];
        last = bin_end[i];
      }
    }
  }
  *list_p = head;

  free(bin_start);
  free(bin_end);
  return g;
}
