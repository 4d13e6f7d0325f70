// Line segment detector, basic pieces: the fatal error routine, tolerant comparison of doubles,
// growable lists of fixed-width tuples, byte and double images, and the Gaussian down-sampler.
//
// C style on purpose: the detector is a self-contained numeric library with paired new_/free_
// functions and plain records, kept free of the rest of the code base's C++ idioms and of OpenCV.
//
// Images are row-major without row padding: pixel (x, y) is data[x + y * width], origin top-left.
// Every failure ends the process through fatal_error; no function returns an error.
#ifndef TRELLON_LSD_CONTAINERS_H_
#define TRELLON_LSD_CONTAINERS_H_

#include <cmath>
#include <cstddef>

// Prints "LSD Error: <msg>" and a line feed on stderr and ends the process with exit status 1.
// While the calling thread has a fatal-error handler set, the handler gets the message first.
[[noreturn]] void fatal_error(const char* msg);

// For a host that must outlive a detector error (the Python module): the handler throws, so the
// detection is abandoned (its working buffers are lost) instead of the process. A handler that
// returns changes nothing: the process still ends. Per thread; returns the previous handler.
typedef void (*fatal_error_handler)(const char* msg);
fatal_error_handler set_fatal_error_handler(fatal_error_handler handler);

// For a host whose user may give up on a long detection: the detector polls the thread's stop
// check between pieces of work (rows of the down-sampler, groups of region seeds). A check that
// returns true ends the detection through fatal_error("interrupted."); a check may also throw,
// as a fatal-error handler may. With no check set, polling does nothing; polling never changes a
// result. Per thread; returns the previous check.
typedef bool (*stop_check)(void);
stop_check set_stop_check(stop_check check);
void poll_stop_check(void);

// Zero-filled working buffers for the large arrays of a detection (image data, the pixel list,
// the region), released with lsd_free. Released buffers are kept for reuse by the same thread
// (at most a few, freed at thread exit): a fresh multi-megabyte block costs more in first-touch
// page faults than the detector spends on a whole picture. NULL when memory is exhausted.
void* lsd_calloc(size_t count, size_t size);
// The same without the zero fill, for buffers that are written before they are read.
void* lsd_malloc(size_t count, size_t size);
void lsd_free(void* block);

// True when a and b are equal up to 100 double epsilons relative to the larger magnitude (the
// smallest normal double stands in for a smaller magnitude). Inline: the rectangle walk calls it
// for every column.
inline bool nearly_equal(double a, double b) {
  const double kSmallestNormal = 2.2250738585072014e-308;
  const double kRelativeTolerance = 2.220446049250313e-14;
  if (a == b) return true;
  double abs_diff = fabs(a - b);
  double aa = fabs(a);
  double bb = fabs(b);
  double abs_max = aa > bb ? aa : bb;
  if (abs_max < kSmallestNormal) abs_max = kSmallestNormal;
  return abs_diff / abs_max <= kRelativeTolerance;
}

// A list of tuples of `dim` doubles; tuple t lives in values[t * dim] .. values[t * dim + dim - 1].
struct ntuple_list_s {
  unsigned int count;     // tuples stored
  unsigned int capacity;  // tuples that `values` has room for
  unsigned int dim;       // doubles per tuple, at least 1
  double* values;         // owned, capacity * dim doubles
};
typedef ntuple_list_s* ntuple_list;

ntuple_list new_ntuple_list(unsigned int dim);  // count 0, capacity 1
void enlarge_ntuple_list(ntuple_list n_tuple);  // doubles the capacity
void add_7tuple(ntuple_list out, double v1, double v2, double v3, double v4, double v5, double v6,
                double v7);
void free_ntuple_list(ntuple_list in);

struct image_char_s {
  unsigned char* data;
  unsigned int width;
  unsigned int height;
};
typedef image_char_s* image_char;

image_char new_image_char(unsigned int width, unsigned int height);  // every byte 0
void free_image_char(image_char i);

// Images own their data, from lsd_calloc, except an image of doubles made by new_image_double_ptr,
// which views someone else's array. free_image_* release both data and record; release a view
// with free() on the record alone.
struct image_double_s {
  double* data;
  unsigned int width;
  unsigned int height;
};
typedef image_double_s* image_double;

image_double new_image_double(unsigned int width, unsigned int height);  // every value 0.0
// Values left unset: for images that are written in full before they are read.
image_double new_image_double_unset(unsigned int width, unsigned int height);
image_double new_image_double_ptr(unsigned int width, unsigned int height, double* data);
void free_image_double(image_double i);

// Fills the single tuple of `kernel` (dim taps) with a Gaussian of `sigma` centred at `mean`
// (in tap units), normalised to sum 1.
void gaussian_kernel(ntuple_list kernel, double sigma, double mean);

// Gaussian-filtered resampling of `in` to ceil(scale * size). The filter's sigma is
// sigma_scale / scale when scale < 1, else sigma_scale. Borders are mirrored with the edge pixel
// repeated. Returns a new image owned by the caller.
image_double gaussian_sampler(image_double in, double scale, double sigma_scale);

// Folds an index into [0, length) by mirroring with the edge repeated: for length 4, -1 -> 0,
// -2 -> 1, 4 -> 3, 5 -> 2.
int mirror_index(int j, int length);

#endif  // TRELLON_LSD_CONTAINERS_H_
