// Line segment detector, validation: the iterator over the pixel positions of a rotated
// rectangle and the number of false alarms (NFA) of a rectangle, as -log10(NFA).
//
// C style, like the rest of the detector (see containers.h).
//
// Threads: `nfa` keeps a table of reciprocals 1/i (1 <= i < INV_TABLE_SIZE). The table is filled
// completely, once per process, on the first call (a function-local static, whose initialisation
// C++ makes thread-safe) and only read afterwards, so the detector may run on several threads at
// once. The values are the same 1.0 / i that a lazily filled table would hold.
#ifndef TRELLON_LSD_NFA_H_
#define TRELLON_LSD_NFA_H_

#include "lsd/containers.h"
#include "lsd/region.h"

constexpr int INV_TABLE_SIZE = 100000;

// Walks the integer positions of a closed rectangle column by column. Corner 0 has the smallest
// x, corner 2 the largest; positions outside any image are visited too.
struct rect_iterator {
  double corner_x[4];
  double corner_y[4];
  double y_low;   // lower y limit of the current column
  double y_high;  // upper y limit of the current column
  int x;          // current column
  int y;          // current row
};

double lgamma_lanczos(double x);     // ln Gamma(x), Lanczos approximation
double lgamma_windschitl(double x);  // ln Gamma(x), Windschitl approximation, for large x
double lgamma_approx(double x);      // Windschitl above 15, Lanczos otherwise

// -log10 of the number of false alarms of k aligned pixels among n, each aligned with probability
// p, among 10^log_nt tests.
double nfa(int n, int k, double p, double log_nt);

// y at x on the side (x1, y1)-(x2, y2), x1 <= x <= x2; for a vertical side the lower or the
// upper end. Inline: the rectangle walk calls them for every column.
inline double inter_low(double x, double x1, double y1, double x2, double y2) {
  if (x1 > x2 || x < x1 || x > x2) {
    fatal_error("inter_low: unsuitable input, 'x1>x2' or 'x<x1' or 'x>x2'.");
  }
  if (nearly_equal(x1, x2) && y1 < y2) return y1;
  if (nearly_equal(x1, x2) && y1 > y2) return y2;
  return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

inline double inter_hi(double x, double x1, double y1, double x2, double y2) {
  if (x1 > x2 || x < x1 || x > x2) {
    fatal_error("inter_hi: unsuitable input, 'x1>x2' or 'x<x1' or 'x>x2'.");
  }
  if (nearly_equal(x1, x2) && y1 < y2) return y2;
  if (nearly_equal(x1, x2) && y1 > y2) return y1;
  return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

rect_iterator* ri_ini(rect* r);  // new iterator on the first position; free() it after use
void ri_inc(rect_iterator* i);
bool ri_end(rect_iterator* i);

// -log10(NFA) of the rectangle: its positions inside `angles` and those aligned with theta.
double rect_nfa(rect* rec, image_double angles, double log_nt);

// Precisions that rect_nfa_at_precisions takes at once.
constexpr int RECT_NFA_PRECISIONS = 5;
// rect_nfa of `rec` with p and prec replaced by p[k] and prec[k], for each k, into log_nfa[k]:
// the same values, from one walk of the rectangle.
void rect_nfa_at_precisions(rect* rec, image_double angles, double log_nt, const double* p,
                            const double* prec, double* log_nfa);

#endif  // TRELLON_LSD_NFA_H_
