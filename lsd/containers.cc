/*
 * Supplies the storage for line detection and the resampling step that uses it. Pixel buffers come
 * from a small per-thread cache of released blocks, so repeated image allocations can reuse memory
 * without a lock, while image headers and tuple lists use plain malloc and free. Failed checks end
 * in fatal_error, which does not return, so the code after a check relies on it having passed.
 * gaussian_sampler ties these together: it builds a kernel in a tuple list, filters through a
 * temporary image, polls for a stop request and hands the result to the caller.
 */
#include "lsd/containers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// sqrt(6 ln 10): a Gaussian kernel of half-size sigma * this drops below 1e-3 of its peak.
constexpr double kKernelHalfSizeFactor = 3.7169221888498387;
// Working buffers: each carries its capacity in a header that keeps the data aligned like
// malloc's; a thread keeps up to kKeptBlocks released ones, which covers one detection.
constexpr size_t kHeaderBytes = 16;
constexpr int kKeptBlocks = 8;

// A slot is empty when its block is NULL; its capacity may then be stale and must not be read. The
// destructor gives the kept memory back when the thread ends.
struct KeptBlocks {
  void* block[kKeptBlocks] = {};
  size_t capacity[kKeptBlocks] = {};
  ~KeptBlocks() {
    for (int i = 0; i < kKeptBlocks; i++) free(block[i]);
  }
};
thread_local KeptBlocks kept;

// The capacity sits at the very start of the block, kHeaderBytes before the pointer that callers
// hold.
size_t& capacity_of(void* block) { return *(size_t*)block; }

// The largest unsigned 32-bit value: output sizes must fit an image dimension.
constexpr double kLargestSize = 4294967295.0;

// Memory from here is released with free; memory from checked_calloc needs lsd_free, which steps
// back over a header that plain malloc does not write.
void* checked_malloc(size_t bytes) {
  void* p = malloc(bytes);
  if (p == NULL) fatal_error("not enough memory.");
  return p;
}

void* checked_calloc(size_t count, size_t bytes) {
  void* p = lsd_calloc(count, bytes);
  if (p == NULL) fatal_error("not enough memory.");
  return p;
}
}  // namespace

namespace {
void* take_block(size_t count, size_t size, bool zero_fill) {
  // Dividing instead of multiplying keeps the test itself from overflowing, and leaves room for
  // the header. A zero size skips the division and yields a valid pointer to no data.
  if (size != 0 && count > ((size_t)-1 - kHeaderBytes) / size) return NULL;
  size_t bytes = count * size;
  // The smallest kept block that is large enough.
  int best = -1;
  for (int i = 0; i < kKeptBlocks; i++) {
    if (kept.block[i] != NULL && kept.capacity[i] >= bytes &&
        (best < 0 || kept.capacity[i] < kept.capacity[best])) {
      best = i;
    }
  }
  char* block;
  if (best >= 0) {
    block = (char*)kept.block[best];
    // Emptying the slot passes ownership to the caller. The header keeps the block's full
    // capacity, even when this request is smaller, so a later release files it under its real
    // size.
    kept.block[best] = NULL;
    // A reused block still holds old data; only the requested bytes are cleared, not the rest of
    // its capacity.
    if (zero_fill) memset(block + kHeaderBytes, 0, bytes);
  } else {
    block = (char*)(zero_fill ? calloc(kHeaderBytes + bytes, 1) : malloc(kHeaderBytes + bytes));
    if (block == NULL) return NULL;
    capacity_of(block) = bytes;
  }
  return block + kHeaderBytes;
}
}  // namespace

void* lsd_calloc(size_t count, size_t size) { return take_block(count, size, true); }

void* lsd_malloc(size_t count, size_t size) { return take_block(count, size, false); }

void lsd_free(void* data) {
  if (data == NULL) return;
  char* block = (char*)data - kHeaderBytes;
  size_t capacity = capacity_of(block);
  // Keep it in a free slot, else in place of the smallest kept block if that is smaller.
  int slot = -1;
  for (int i = 0; i < kKeptBlocks && slot < 0; i++) {
    if (kept.block[i] == NULL) slot = i;
  }
  if (slot < 0) {
    slot = 0;
    for (int i = 1; i < kKeptBlocks; i++) {
      if (kept.capacity[i] < kept.capacity[slot]) slot = i;
    }
    // With eight kept blocks of 100 to 800 bytes, releasing one of 500 evicts the 100, while
    // releasing one of 100 or less frees it at once.
    if (kept.capacity[slot] >= capacity) {
      free(block);
      return;
    }
    free(kept.block[slot]);
  }
  kept.block[slot] = block;
  kept.capacity[slot] = capacity;
}

namespace {
// Both hooks are per thread: setting one does not affect detections running on other threads. The
// setters return the previous hook so that a caller can restore it.
thread_local fatal_error_handler current_fatal_error_handler = NULL;
thread_local stop_check current_stop_check = NULL;
}  // namespace

stop_check set_stop_check(stop_check check) {
  stop_check previous = current_stop_check;
  current_stop_check = check;
  return previous;
}

// A stop request takes the same way out as an error, so a handler that leaves by a non-local exit
// also ends a long computation.
void poll_stop_check(void) {
  if (current_stop_check != NULL && current_stop_check()) fatal_error("interrupted.");
}

fatal_error_handler set_fatal_error_handler(fatal_error_handler handler) {
  fatal_error_handler previous = current_fatal_error_handler;
  current_fatal_error_handler = handler;
  return previous;
}

// A handler that wants the program to survive must not return: if it does, the message is printed
// and the process exits.
void fatal_error(const char* msg) {
  if (current_fatal_error_handler != NULL) current_fatal_error_handler(msg);
  fprintf(stderr, "LSD Error: %s\n", msg);
  exit(EXIT_FAILURE);
}

// The list starts empty with room for one tuple; its values are uninitialised until written.
ntuple_list new_ntuple_list(unsigned int dim) {
  if (dim == 0) fatal_error("new_ntuple_list: 'dim' must be positive.");
  ntuple_list n_tuple = (ntuple_list)checked_malloc(sizeof(ntuple_list_s));
  n_tuple->count = 0;
  n_tuple->capacity = 1;
  n_tuple->dim = dim;
  n_tuple->values = (double*)checked_malloc(dim * sizeof(double));
  return n_tuple;
}

// Doubling keeps the number of reallocations low as tuples are appended. The values may move, so
// pointers into them do not survive this call.
void enlarge_ntuple_list(ntuple_list n_tuple) {
  if (n_tuple == NULL || n_tuple->values == NULL || n_tuple->capacity == 0) {
    fatal_error("enlarge_ntuple_list: invalid n-tuple.");
  }
  n_tuple->capacity *= 2;
  double* values =
      (double*)realloc(n_tuple->values, (size_t)n_tuple->dim * n_tuple->capacity * sizeof(double));
  if (values == NULL) fatal_error("not enough memory.");
  n_tuple->values = values;
}

void add_7tuple(ntuple_list out, double v1, double v2, double v3, double v4, double v5, double v6,
                double v7) {
  if (out == NULL) fatal_error("add_7tuple: invalid n-tuple input.");
  if (out->dim != 7) fatal_error("add_7tuple: the n-tuple must be a 7-tuple.");
  if (out->count == out->capacity) enlarge_ntuple_list(out);
  if (out->values == NULL) fatal_error("add_7tuple: invalid n-tuple input.");
  // Tuples lie back to back: with two stored, the third starts at value 14. The address is taken
  // after any enlargement, which may have moved the array.
  double* t = out->values + (size_t)out->count * out->dim;
  t[0] = v1;
  t[1] = v2;
  t[2] = v3;
  t[3] = v4;
  t[4] = v5;
  t[5] = v6;
  t[6] = v7;
  out->count++;
}

void free_ntuple_list(ntuple_list in) {
  if (in == NULL || in->values == NULL) fatal_error("free_ntuple_list: invalid n-tuple input.");
  free(in->values);
  free(in);
}

image_char new_image_char(unsigned int width, unsigned int height) {
  if (width == 0 || height == 0) fatal_error("new_image_char: invalid image size.");
  image_char image = (image_char)checked_malloc(sizeof(image_char_s));
  // Widening before the product matters: 70000 x 70000 pixels would wrap in 32 bits.
  image->data = (unsigned char*)checked_calloc((size_t)width * height, sizeof(unsigned char));
  image->width = width;
  image->height = height;
  return image;
}

void free_image_char(image_char i) {
  if (i == NULL || i->data == NULL) fatal_error("free_image_char: invalid input image.");
  lsd_free(i->data);
  free(i);
}

image_double new_image_double(unsigned int width, unsigned int height) {
  if (width == 0 || height == 0) fatal_error("new_image_double: invalid image size.");
  image_double image = (image_double)checked_malloc(sizeof(image_double_s));
  image->data = (double*)checked_calloc((size_t)width * height, sizeof(double));
  image->width = width;
  image->height = height;
  return image;
}

// The pixels may hold leftovers from an earlier buffer, so the caller must write them before
// reading.
image_double new_image_double_unset(unsigned int width, unsigned int height) {
  if (width == 0 || height == 0) fatal_error("new_image_double_unset: invalid image size.");
  image_double image = (image_double)checked_malloc(sizeof(image_double_s));
  image->data = (double*)lsd_malloc((size_t)width * height, sizeof(double));
  if (image->data == NULL) fatal_error("not enough memory.");
  image->width = width;
  image->height = height;
  return image;
}

// The image refers to the caller's data without copying it. free_image_double suits such an image
// only if the data came from lsd_malloc or lsd_calloc.
image_double new_image_double_ptr(unsigned int width, unsigned int height, double* data) {
  if (width == 0 || height == 0) fatal_error("new_image_double_ptr: invalid image size.");
  if (data == NULL) fatal_error("new_image_double_ptr: NULL data pointer.");
  image_double image = (image_double)checked_malloc(sizeof(image_double_s));
  image->data = data;
  image->width = width;
  image->height = height;
  return image;
}

void free_image_double(image_double i) {
  if (i == NULL || i->data == NULL) fatal_error("free_image_double: invalid input image.");
  lsd_free(i->data);
  free(i);
}

// Overwrites the first tuple with weights that sum to 1. The mean is a position in index units and
// may be fractional: dim 3, sigma 1, mean 1 gives about 0.274, 0.452, 0.274.
void gaussian_kernel(ntuple_list kernel, double sigma, double mean) {
  if (kernel == NULL || kernel->values == NULL) {
    fatal_error("gaussian_kernel: invalid n-tuple 'kernel'.");
  }
  if (sigma <= 0.0) fatal_error("gaussian_kernel: 'sigma' must be positive.");
  if (kernel->capacity < 1) enlarge_ntuple_list(kernel);
  kernel->count = 1;
  double sum = 0.0;
  for (unsigned int i = 0; i < kernel->dim; i++) {
    double val = ((double)i - mean) / sigma;
    kernel->values[i] = exp(-0.5 * val * val);
    sum += kernel->values[i];
  }
  if (sum >= 0.0) {
    for (unsigned int i = 0; i < kernel->dim; i++) kernel->values[i] /= sum;
  }
}

// Reflects with the border pixel repeated, in a period of twice the length. For length 4, -1
// becomes 7 and then 0, while 4 becomes 3. The loops cover kernels wider than the image.
int mirror_index(int j, int length) {
  int double_length = 2 * length;
  while (j < 0) j += double_length;
  while (j >= double_length) j -= double_length;
  if (j >= length) j = double_length - 1 - j;
  return j;
}

image_double gaussian_sampler(image_double in, double scale, double sigma_scale) {
  if (in == NULL || in->data == NULL || in->width == 0 || in->height == 0) {
    fatal_error("gaussian_sampler: invalid image.");
  }
  if (scale <= 0.0) fatal_error("gaussian_sampler: 'scale' must be positive.");
  if (sigma_scale <= 0.0) fatal_error("gaussian_sampler: 'sigma_scale' must be positive.");
  // Checked before the casts below, since converting a double that does not fit an unsigned int is
  // undefined.
  if ((double)in->width * scale > kLargestSize || (double)in->height * scale > kLargestSize) {
    fatal_error("gaussian_sampler: the output image size exceeds the handled size.");
  }

  unsigned int N = (unsigned int)ceil((double)in->width * scale);
  unsigned int M = (unsigned int)ceil((double)in->height * scale);
  image_double aux = new_image_double_unset(N, in->height);  // both written in full
  image_double out = new_image_double_unset(N, M);

  // Shrinking needs a wider blur in input pixels to limit aliasing: scale 0.8 and sigma_scale 0.6
  // give sigma 0.75, h = 3 and a kernel of 7.
  double sigma = scale < 1.0 ? sigma_scale / scale : sigma_scale;
  unsigned int h = (unsigned int)ceil(sigma * kKernelHalfSizeFactor);
  unsigned int n = 1 + 2 * h;
  ntuple_list kernel = new_ntuple_list(n);

  // Horizontal pass: input -> aux, sampled at the new columns.
  for (unsigned int x = 0; x < aux->width; x++) {
    poll_stop_check();
    double xx = (double)x / scale;
    int xc = (int)floor(xx + 0.5);
    // The kernel is centred on the exact input position, not the nearest pixel: at scale 0.8, x =
    // 1 maps to 1.25, so xc = 1 and the mean is h + 0.25. That fraction depends on the column
    // alone, so one kernel serves all its rows.
    gaussian_kernel(kernel, sigma, (double)h + xx - (double)xc);
    for (unsigned int y = 0; y < aux->height; y++) {
      double sum = 0.0;
      for (unsigned int i = 0; i < kernel->dim; i++) {
        int j = mirror_index(xc - (int)h + (int)i, (int)in->width);
        sum += in->data[(size_t)j + (size_t)y * in->width] * kernel->values[i];
      }
      aux->data[(size_t)x + (size_t)y * aux->width] = sum;
    }
  }

  // Vertical pass: aux -> out, sampled at the new rows.
  for (unsigned int y = 0; y < out->height; y++) {
    poll_stop_check();
    double yy = (double)y / scale;
    int yc = (int)floor(yy + 0.5);
    gaussian_kernel(kernel, sigma, (double)h + yy - (double)yc);
    for (unsigned int x = 0; x < out->width; x++) {
      double sum = 0.0;
      for (unsigned int i = 0; i < kernel->dim; i++) {
        // Mirrors at the input's height, which aux still has; only its width was resampled.
        int j = mirror_index(yc - (int)h + (int)i, (int)in->height);
        sum += aux->data[(size_t)x + (size_t)j * aux->width] * kernel->values[i];
      }
      out->data[(size_t)x + (size_t)y * out->width] = sum;
    }
  }

  free_ntuple_list(kernel);
  // Returns the pixels to the thread's cache for later images. The caller owns out and releases it
  // with free_image_double.
  free_image_double(aux);
  return out;
}
