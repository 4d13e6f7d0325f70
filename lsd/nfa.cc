#include "lsd/nfa.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {
// ln(10), to turn natural logarithms into -log10.
constexpr double kLn10 = 2.302585092994046;
// The series of the binomial tail stops when what is left cannot move the result by a tenth.
constexpr double kTailTolerance = 0.1;
// Windschitl's approximation is the better one above this argument.
constexpr double kWindschitlFrom = 15.0;

struct ReciprocalTable {
  double value[INV_TABLE_SIZE];
  ReciprocalTable() {
    value[0] = 0.0;
    for (int i = 1; i < INV_TABLE_SIZE; i++) value[i] = 1.0 / (double)i;
  }
};

// ln Gamma of the integers below this is tabulated: the NFA only ever asks for whole numbers.
constexpr int kLogGammaTableSize = 10000;

struct LogGammaTable {
  double value[kLogGammaTableSize];
  LogGammaTable() {
    value[0] = 0.0;  // never asked for: the NFA's arguments are at least 1
    for (int i = 1; i < kLogGammaTableSize; i++) value[i] = lgamma_approx((double)i);
  }
};

// lgamma_approx(m) for a whole number m >= 1, from the table when it holds it. The table entries
// are computed by lgamma_approx itself, so the values are the same.
double lgamma_of_count(int m) {
  static const LogGammaTable table;
  return m < kLogGammaTableSize ? table.value[m] : lgamma_approx((double)m);
}

const double* reciprocals() {
  static const ReciprocalTable table;
  return table.value;
}
}  // namespace

double lgamma_lanczos(double x) {
  static const double q[7] = {75122.633153,  80916.6278952, 36308.2951477, 8687.24529705,
                              1168.92649479, 83.8676043424, 2.50662827511};
  double a = (x + 0.5) * log(x + 5.5) - (x + 5.5);
  double b = 0.0;
  for (int n = 0; n < 7; n++) {
    a -= log(x + (double)n);
    b += q[n] * pow(x, (double)n);
  }
  return a + log(b);
}

double lgamma_windschitl(double x) {
  return 0.918938533204673 + (x - 0.5) * log(x) - x +
         0.5 * x * log(x * sinh(1 / x) + 1 / (810.0 * pow(x, 6.0)));
}

double lgamma_approx(double x) {
  return x > kWindschitlFrom ? lgamma_windschitl(x) : lgamma_lanczos(x);
}

double nfa(int n, int k, double p, double log_nt) {
  if (n < 0 || k < 0 || k > n || p <= 0.0 || p >= 1.0) {
    fatal_error("nfa: wrong n, k or p values.");
  }
  if (n == 0 || k == 0) return -log_nt;
  if (n == k) return -log_nt - (double)n * log10(p);

  const double* inv = reciprocals();
  double p_term = p / (1.0 - p);
  // Natural logarithm of the first term of the binomial tail, C(n, k) p^k (1-p)^(n-k).
  double log1term = lgamma_of_count(n + 1) - lgamma_of_count(k + 1) - lgamma_of_count(n - k + 1) +
                    (double)k * log(p) + (double)(n - k) * log(1.0 - p);
  double term = exp(log1term);

  if (nearly_equal(term, 0.0)) {
    if ((double)k > (double)n * p) return -log1term / kLn10 - log_nt;
    return -log_nt;
  }

  double bin_tail = term;
  for (int i = k + 1; i <= n; i++) {
    double r = i < INV_TABLE_SIZE ? inv[i] : 1.0 / (double)i;
    double bin_term = (double)(n - i + 1) * r;
    double mult_term = bin_term * p_term;
    term *= mult_term;
    bin_tail += term;
    if (bin_term < 1.0) {
      // Past this point the term ratios only decrease: the rest is bounded by a geometric series.
      double err = term * ((1.0 - pow(mult_term, (double)(n - i + 1))) / (1.0 - mult_term) - 1.0);
      if (err < kTailTolerance * fabs(-log10(bin_tail) - log_nt) * bin_tail) break;
    }
  }
  return -log10(bin_tail) - log_nt;
}

bool ri_end(rect_iterator* i) {
  if (i == NULL) fatal_error("ri_end: NULL iterator.");
  return (double)i->x > i->corner_x[2];
}

void ri_inc(rect_iterator* i) {
  if (i == NULL) fatal_error("ri_inc: NULL iterator.");
  if (!ri_end(i)) i->y++;
  while ((double)i->y > i->y_high && !ri_end(i)) {
    i->x++;
    if (ri_end(i)) return;
    const double x = (double)i->x;
    const double* cx = i->corner_x;
    const double* cy = i->corner_y;
    i->y_low = x < cx[3] ? inter_low(x, cx[0], cy[0], cx[3], cy[3])
                         : inter_low(x, cx[3], cy[3], cx[2], cy[2]);
    i->y_high = x < cx[1] ? inter_hi(x, cx[0], cy[0], cx[1], cy[1])
                          : inter_hi(x, cx[1], cy[1], cx[2], cy[2]);
    i->y = (int)ceil(i->y_low);
  }
}

namespace {
// The corners of `r` in iterator order: corner 0 the leftmost, then around 0 -> 1 -> 2 -> 3.
void place_corners(const rect* r, double corner_x[4], double corner_y[4]) {
  const double h = r->width / 2.0;
  double vx[4], vy[4];
  vx[0] = r->x1 - r->dy * h;
  vy[0] = r->y1 + r->dx * h;
  vx[1] = r->x2 - r->dy * h;
  vy[1] = r->y2 + r->dx * h;
  vx[2] = r->x2 + r->dy * h;
  vy[2] = r->y2 - r->dx * h;
  vx[3] = r->x1 + r->dy * h;
  vy[3] = r->y1 - r->dx * h;

  int offset;
  if (r->x1 < r->x2 && r->y1 <= r->y2) {
    offset = 0;
  } else if (r->x1 >= r->x2 && r->y1 < r->y2) {
    offset = 1;
  } else if (r->x1 > r->x2 && r->y1 >= r->y2) {
    offset = 2;
  } else {
    offset = 3;
  }
  for (int n = 0; n < 4; n++) {
    corner_x[n] = vx[(offset + n) % 4];
    corner_y[n] = vy[(offset + n) % 4];
  }
}
}  // namespace

rect_iterator* ri_ini(rect* r) {
  if (r == NULL) fatal_error("ri_ini: invalid rectangle.");
  rect_iterator* i = (rect_iterator*)malloc(sizeof(rect_iterator));
  if (i == NULL) fatal_error("ri_ini: Not enough memory.");
  place_corners(r, i->corner_x, i->corner_y);
  i->x = (int)ceil(i->corner_x[0]) - 1;
  i->y = (int)ceil(i->corner_y[0]);
  i->y_low = i->y_high = -DBL_MAX;
  ri_inc(i);
  return i;
}

namespace {
// The iterator's walk, a column at a time: the same column limits as ri_inc, with the rows of a
// column clipped to the image up front instead of position by position. Returns the positions
// inside `angles` and counts in aligned[k] those aligned with rec->theta within prec[k].
template <int kCount>
int count_aligned(const rect* rec, image_double angles, const double* prec, int* aligned) {
  double cx[4], cy[4];
  place_corners(rec, cx, cy);
  const int width = (int)angles->width;
  const int height = (int)angles->height;
  const double theta = rec->theta;
  int pts = 0;
  for (int k = 0; k < kCount; k++) aligned[k] = 0;
  for (int x = (int)ceil(cx[0]); (double)x <= cx[2]; x++) {
    const double xd = (double)x;
    const double y_low = xd < cx[3] ? inter_low(xd, cx[0], cy[0], cx[3], cy[3])
                                    : inter_low(xd, cx[3], cy[3], cx[2], cy[2]);
    const double y_high = xd < cx[1] ? inter_hi(xd, cx[0], cy[0], cx[1], cy[1])
                                     : inter_hi(xd, cx[1], cy[1], cx[2], cy[2]);
    if (x < 0 || x >= width) continue;
    int y = (int)ceil(y_low);
    if (y < 0) y = 0;
    if (y >= height || (double)y > y_high) continue;
    // The checks of the alignment test, made once per column that has positions in the image.
    if (angles->data == NULL) fatal_error("isaligned: invalid image 'angles'.");
    for (int k = 0; k < kCount; k++) {
      if (prec[k] < 0.0) fatal_error("isaligned: 'prec' must be positive.");
    }
    const double* column = angles->data + x;
    for (; y < height && (double)y <= y_high; y++) {
      ++pts;
      const double a = column[(size_t)y * (size_t)width];
      for (int k = 0; k < kCount; k++) {
        if (angle_aligned(a, theta, prec[k])) ++aligned[k];
      }
    }
  }
  return pts;
}
}  // namespace

double rect_nfa(rect* rec, image_double angles, double log_nt) {
  if (rec == NULL) fatal_error("rect_nfa: invalid rectangle.");
  if (angles == NULL) fatal_error("rect_nfa: invalid 'angles'.");
  int alg;
  int pts = count_aligned<1>(rec, angles, &rec->prec, &alg);
  return nfa(pts, alg, rec->p, log_nt);
}

void rect_nfa_at_precisions(rect* rec, image_double angles, double log_nt, const double* p,
                            const double* prec, double* log_nfa) {
  if (rec == NULL) fatal_error("rect_nfa: invalid rectangle.");
  if (angles == NULL) fatal_error("rect_nfa: invalid 'angles'.");
  int alg[RECT_NFA_PRECISIONS];
  int pts = count_aligned<RECT_NFA_PRECISIONS>(rec, angles, prec, alg);
  for (int k = 0; k < RECT_NFA_PRECISIONS; k++) log_nfa[k] = nfa(pts, alg[k], p[k], log_nt);
}
