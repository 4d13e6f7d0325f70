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

// Prints "LSD Error: <msg>" and a line feed on stderr and ends the process with exit status 1.
[[noreturn]] void fatal_error(const char* msg);

// True when a and b are equal up to 100 double epsilons relative to the larger magnitude.
bool nearly_equal(double a, double b);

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

// An image of doubles that owns its data (new_image_double) or views someone else's array
// (new_image_double_ptr). free_image_double releases both data and record; release a view with
// free() on the record alone.
struct image_double_s {
  double* data;
  unsigned int width;
  unsigned int height;
};
typedef image_double_s* image_double;

image_double new_image_double(unsigned int width, unsigned int height);  // every value 0.0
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
