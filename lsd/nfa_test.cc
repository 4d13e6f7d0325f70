/*
 * Checks the NFA formula, the rectangle walk and the rectangle count built on them against
 * hand-worked values and slower references defined here. The checks lean on each other:
 * lgamma_approx is held against std::lgamma, ReferenceNfa then uses it to check nfa, and the
 * iterator tests establish the walk that ReferenceRectNfa relies on. ReferenceRectNfa ends in nfa
 * itself, so comparing it with rect_nfa tests the two counts and not the formula. Many comparisons
 * are for identical bits, so the references must keep the same order of floating-point operations
 * as the code they mirror.
 */
#include "lsd/nfa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "lsd/fatal_case.h"
#include "lsd/gradient.h"
#include "lsd/region.h"
#include "lsd/test_pictures.h"

namespace {

constexpr double kPi = 3.141592653589793;

// nfa straight from its definition, with the log-gamma approximations evaluated every time and
// reciprocals divided out: the oracle for nfa's tables.
double ReferenceNfa(int n, int k, double p, double log_nt) {
  // Unlike nfa, this has no argument check: callers must pass 0 <= k <= n and 0 < p < 1.
  if (n == 0 || k == 0) return -log_nt;
  if (n == k) return -log_nt - (double)n * std::log10(p);
  double p_term = p / (1.0 - p);
  double log1term = lgamma_approx((double)n + 1.0) - lgamma_approx((double)k + 1.0) -
                    lgamma_approx((double)(n - k) + 1.0) + (double)k * std::log(p) +
                    (double)(n - k) * std::log(1.0 - p);
  double term = std::exp(log1term);
  // The first term can underflow although its logarithm is still finite. Above the mean n * p that
  // logarithm alone gives the result; otherwise the tail counts as 1, whose logarithm is 0.
  if (nearly_equal(term, 0.0)) {
    return (double)k > (double)n * p ? log1term / (-2.302585092994046) - log_nt : -log_nt;
  }
  double bin_tail = term;
  for (int i = k + 1; i <= n; i++) {
    // Multiplies by a rounded reciprocal, as nfa does with its table. Dividing (n - i + 1) by i
    // directly rounds once instead of twice and could change the last bit.
    double bin_term = (double)(n - i + 1) * (1.0 / (double)i);
    double mult_term = bin_term * p_term;
    term *= mult_term;
    bin_tail += term;
    if (bin_term < 1.0) {
      double err =
          term * ((1.0 - std::pow(mult_term, (double)(n - i + 1))) / (1.0 - mult_term) - 1.0);
      // The early stop is part of the result, not just a saving: adding further terms would give a
      // slightly different sum from nfa's.
      if (err < 0.1 * std::fabs(-std::log10(bin_tail) - log_nt) * bin_tail) break;
    }
  }
  return -std::log10(bin_tail) - log_nt;
}

TEST(Nfa, KnownValues) {
  const double log_nt = 14.759945713556911;
  EXPECT_EQ(nfa(0, 0, 0.125, log_nt), -log_nt);
  EXPECT_EQ(nfa(30, 0, 0.125, log_nt), -log_nt);
  // With k = n the tail is the single term p^n, so the value is 50 * log10(8) = 45.1545.
  EXPECT_NEAR(nfa(50, 50, 0.125, 0.0), 45.154499349597174, 1e-12);
  // The ratio (n - i + 1) / i first drops below 1 at i = 6 (5/6), and the error bound already
  // allows stopping there. The sum is then 0.11946, hence 0.92277; the full tail, 0.11950, would
  // give 0.92262.
  EXPECT_NEAR(nfa(10, 3, 0.125, 0.0), 0.92277, 1e-5) << "the series stops within tolerance";
  EXPECT_NEAR(nfa(100, 40, 0.125, 0.0), 11.36425, 1e-5);
  // log_nt also enters the stopping rule, yet both calls stop at i = 51, the first ratio below 1
  // (50/51), so the sums agree and only the shift of 3 remains.
  EXPECT_NEAR(nfa(100, 40, 0.125, 3.0), nfa(100, 40, 0.125, 0.0) - 3.0, 1e-12);
}

TEST(Nfa, TablesGiveTheDirectlyComputedValues) {
  // The smallest p, about 0.00012, drives the first term to zero for large k, so the underflow
  // branch is compared as well as the series.
  const double probabilities[] = {0.125, 0.0625, 0.125 / 1024};
  for (double p : probabilities) {
    for (int n = 0; n <= 400; n += 7) {
      // k = 0 occurs for every n, and k = n whenever n is a multiple of 3, which brings in both
      // early returns.
      for (int k = 0; k <= n; k += 3) {
        double got = nfa(n, k, p, 14.75);
        double expected = ReferenceNfa(n, k, p, 14.75);
        // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bits are the point
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof(double)), 0)
            << "n " << n << " k " << k << " p " << p << ": " << got << " vs " << expected;
      }
    }
  }
  // Beyond the tables the direct formulas take over.
  double got = nfa(150000, 30000, 0.125, 14.75);
  // The log-gamma arguments 150001, 30001 and 120001 all lie above the 10000 tabulated entries.
  // The first term, near exp(-3350), underflows, so the result is taken from its logarithm.
  double expected = ReferenceNfa(150000, 30000, 0.125, 14.75);
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bits are the point
  EXPECT_EQ(std::memcmp(&got, &expected, sizeof(double)), 0) << got << " vs " << expected;
}

TEST(Nfa, IsTheSameOnEveryThread) {
  // The tables are filled once; threads starting at the same time all read the same values.
  std::vector<double> results(8);
  std::vector<std::thread> threads;
  threads.reserve(8);
  for (int t = 0; t < 8; t++) {
    // `t` is captured by value because the loop goes on changing it. `results` has its full size
    // beforehand, so each thread writes its own element without a lock.
    threads.emplace_back([&results, t] { results[t] = nfa(20000 + t % 2, 4000, 0.125, 1.0); });
  }
  // Joining makes the threads' writes visible here; reading `results` earlier would be a data
  // race.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; t++) {
    EXPECT_EQ(results[t], ReferenceNfa(20000 + t % 2, 4000, 0.125, 1.0)) << "thread " << t;
  }
}

TEST(LogGamma, ApproximatesTheFactorialAndSwitchesAboveFifteen) {
  EXPECT_NEAR(lgamma_approx(5.0), std::log(24.0), 1e-6);
  // The switch is a strict comparison: 15 itself still takes the Lanczos form.
  EXPECT_EQ(lgamma_approx(15.0), lgamma_lanczos(15.0));
  EXPECT_EQ(lgamma_approx(15.5), lgamma_windschitl(15.5));
  for (double x : {1.0, 2.0, 7.5, 15.0, 16.0, 100.0, 5000.0}) {
    // The tolerance is relative for large values but never below 1e-6, since ln Gamma is 0 at 1
    // and 2 and a purely relative bound would allow no error there.
    EXPECT_NEAR(lgamma_approx(x), std::lgamma(x), 1e-6 * std::max(1.0, std::lgamma(x))) << x;
  }
}

// Collects the visited positions in visiting order, so comparing the lists checks the order too.
// ri_ini already stands on the first position, hence the test for the end before the first read.
std::vector<std::pair<int, int>> Positions(rect r) {
  std::vector<std::pair<int, int>> visited;
  rect_iterator* i = ri_ini(&r);
  for (; !ri_end(i); ri_inc(i)) visited.emplace_back(i->x, i->y);
  free(i);
  return visited;
}

// Takes any angle, not just axis-parallel ones. The caller must keep theta consistent with the
// direction from (x1, y1) to (x2, y2), as the ends are not derived from it. prec is pi / 8, which
// matches p = prec / pi = 0.125.
rect AxisRect(double x1, double y1, double x2, double y2, double width, double theta) {
  rect r = {};
  r.x1 = x1;
  r.y1 = y1;
  r.x2 = x2;
  r.y2 = y2;
  r.width = width;
  r.theta = theta;
  r.dx = std::cos(theta);
  r.dy = std::sin(theta);
  r.prec = 0.39269908169872414;
  r.p = 0.125;
  return r;
}

TEST(RectIterator, VisitsTheClosedRectangleColumnByColumn) {
  rect r = AxisRect(0, 0, 4, 0, 2, 0);
  r.dy = 0.0;  // exactly axis-parallel: the sides at x = 0 and x = 4 are vertical
  std::vector<std::pair<int, int>> expected;
  for (int x = 0; x <= 4; x++) {
    for (int y = -1; y <= 1; y++) expected.emplace_back(x, y);
  }
  EXPECT_EQ(Positions(r), expected);

  // The same rectangle given from its other end is the same set of positions.
  rect reversed = AxisRect(4, 0, 0, 0, 2, kPi);
  // sin(kPi) comes out near 1.2e-16, not 0, which would tilt the sides a little; the exact
  // direction keeps them vertical.
  reversed.dx = -1.0;
  reversed.dy = 0.0;
  EXPECT_EQ(Positions(reversed), expected);
}

TEST(RectIterator, RotatedRectangleCoversItsInside) {
  // A 45-degree rectangle: every visited position lies within the rectangle, and every integer
  // position well inside it is visited exactly once.
  rect r = AxisRect(2, 2, 9, 9, 3, kPi / 4);
  std::vector<std::pair<int, int>> visited = Positions(r);
  for (auto [x, y] : visited) {
    // Coordinates in the rectangle's own axes, measured from its first end (2, 2): `along` follows
    // its direction and `across` its normal, where the half width is 1.5.
    double along = (x - 2) * r.dx + (y - 2) * r.dy;
    double across = (y - 2) * r.dx - (x - 2) * r.dy;
    EXPECT_GE(along, -1.5 - 1e-9) << x << "," << y;
    EXPECT_LE(std::fabs(across), 1.5 + 1e-9) << x << "," << y;
  }
  for (int x = 3; x <= 8; x++) {
    // The points (x, x) lie on the centre line, from 1.4 to 8.5 along a length of 9.9. A count of
    // 1 rules out both a skipped and a repeated position.
    EXPECT_EQ(std::count(visited.begin(), visited.end(), std::make_pair(x, x)), 1) << x;
  }
}

TEST(RectNfa, CountsOnlyPositionsInsideTheImage) {
  // 10 of the 15 positions lie in a 5 x 5 image (rows -1 fall outside); all are aligned.
  std::vector<double> angle_data(25, 0.0);
  // The image points into angle_data, so the writes further down change what rect_nfa sees.
  image_double_s angles = {angle_data.data(), 5, 5};
  rect r = AxisRect(0, 0, 4, 0, 2, 0);
  r.dy = 0.0;
  EXPECT_EQ(rect_nfa(&r, &angles, 0.0), nfa(10, 10, 0.125, 0.0));
  // Pixels are stored at x + width * y: this spoils (0, 1) and (3, 0). Neither counts as aligned
  // any more, but both still count as positions, so n stays 10 while k drops to 8.
  angle_data[0 + 5 * 1] = ANGLE_UNDEFINED;
  angle_data[3 + 5 * 0] = kPi / 2;
  EXPECT_EQ(rect_nfa(&r, &angles, 0.0), nfa(10, 8, 0.125, 0.0));
}

// rect_nfa as the plain iterator walk, every position bounds-checked and tested with isaligned:
// the oracle for rect_nfa's column walk.
double ReferenceRectNfa(rect r, image_double angles, double log_nt) {
  int pts = 0;
  int alg = 0;
  rect_iterator* i = ri_ini(&r);
  for (; !ri_end(i); ri_inc(i)) {
    // Positions outside the image count neither as aligned nor in pts, so a rectangle over the
    // border is judged on its visible part.
    if (i->x < 0 || i->y < 0 || i->x >= (int)angles->width || i->y >= (int)angles->height) {
      continue;
    }
    ++pts;
    if (isaligned(i->x, i->y, angles, r.theta, r.prec)) ++alg;
  }
  free(i);
  return nfa(pts, alg, r.p, log_nt);
}

// NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the same bits are the point
bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

TEST(RectNfa, MatchesTheIteratorWalkOnRenderedScenes) {
  const double log_nt = 14.759945713556911;
  std::vector<GrayPicture> pictures = TestPictures(1);
  ASSERT_FALSE(pictures.empty());
  for (GrayPicture& picture : pictures) {
    image_double image = new_image_double_ptr(picture.width, picture.height, picture.pixels.data());
    ordered_pixel* list_p;
    ordered_pixel* mem_p;
    image_double modgrad;
    image_double angles = ll_angle(image, 5.226251859505506, &list_p, &mem_p, &modgrad);

    // The rectangles of the first regions the detector would grow, as found and with the
    // detector's narrower, shifted and more precise variants.
    std::vector<rect> rects;
    image_char used = new_image_char(picture.width, picture.height);
    // One entry per pixel is enough, and needed: region_grow takes no capacity, but it marks each
    // pixel it takes and so adds none twice.
    std::vector<region_point> reg((size_t)picture.width * picture.height);
    for (; list_p != NULL && rects.size() < 3000; list_p = list_p->next) {
      const size_t adr = (size_t)list_p->x + (size_t)list_p->y * picture.width;
      if (used->data[adr] != 0 || angles->data[adr] == ANGLE_UNDEFINED) continue;
      int size;
      double reg_angle;
      region_grow(list_p->x, list_p->y, angles, reg.data(), &size, &reg_angle, used, 0.3927);
      // Small regions are dropped, though their pixels stay marked as used. This also keeps
      // region2rect away from regions of one pixel, which it rejects as fatal.
      if (size < 10) continue;
      rect r;
      region2rect(reg.data(), size, modgrad, reg_angle, 0.39269908169872414, 0.125, &r);
      rects.push_back(r);
      rect finer = r;
      finer.p /= 8.0;
      // prec follows p, keeping p = prec / pi: p = 0.125 / 8 = 0.015625 gives pi / 64.
      finer.prec = finer.p * kPi;
      rects.push_back(finer);
      rect shifted = r;
      // Moving the axis by 0.25 along its normal while taking 0.5 off the width leaves one long
      // side in place and brings the other in by 0.5.
      shifted.x1 -= 0.25 * r.dy;
      shifted.y1 += 0.25 * r.dx;
      shifted.x2 -= 0.25 * r.dy;
      shifted.y2 += 0.25 * r.dx;
      shifted.width = std::max(0.5, r.width - 0.5);
      rects.push_back(shifted);
    }
    // Random rectangles, many over the image borders, and exactly axis-parallel ones whose
    // sides are vertical.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n = 0; n < 2000; n++) {
      double x1 = -30.0 + unit(random) * (picture.width + 60.0);
      double y1 = -30.0 + unit(random) * (picture.height + 60.0);
      double theta = -kPi + unit(random) * 2.5 * kPi;
      double length = unit(random) * 150.0;
      rect r = AxisRect(x1, y1, x1 + length * std::cos(theta), y1 + length * std::sin(theta),
                        0.5 + unit(random) * 8.0, theta);
      if (n % 10 == 0) {
        // Alternates horizontal and vertical. The direction is set to exact 0 and 1 because
        // cos(kPi / 2) is not exactly 0, and the second end is recomputed to fit it.
        r.theta = n % 20 == 0 ? 0.0 : kPi / 2;
        r.dx = n % 20 == 0 ? 1.0 : 0.0;
        r.dy = n % 20 == 0 ? 0.0 : 1.0;
        r.x2 = r.x1 + length * r.dx;
        r.y2 = r.y1 + length * r.dy;
      }
      rects.push_back(r);
    }
    for (const rect& r : rects) {
      rect copy = r;
      double got = rect_nfa(&copy, angles, log_nt);
      double expected = ReferenceRectNfa(r, angles, log_nt);
      ASSERT_TRUE(SameDouble(got, expected))
          << picture.name << ": (" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2
          << ") width " << r.width << ": " << got << " vs " << expected;
      // The precisions of the detector's finer tries, all from one walk.
      double p[RECT_NFA_PRECISIONS], prec[RECT_NFA_PRECISIONS], at_precisions[RECT_NFA_PRECISIONS];
      for (int k = 0; k < RECT_NFA_PRECISIONS; k++) {
        // The divisors are 2, 4, 8, 16 and 32, so p = 0.125 is tried from 0.0625 down to
        // 0.00390625.
        p[k] = r.p / (2 << k);
        prec[k] = p[k] * kPi;
      }
      rect_nfa_at_precisions(&copy, angles, log_nt, p, prec, at_precisions);
      for (int k = 0; k < RECT_NFA_PRECISIONS; k++) {
        rect finer = r;
        finer.p = p[k];
        finer.prec = prec[k];
        ASSERT_TRUE(SameDouble(at_precisions[k], ReferenceRectNfa(finer, angles, log_nt)))
            << picture.name << ": (" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2
            << ") width " << r.width << " at p " << p[k];
      }
    }
    free_image_char(used);
    free_image_double(angles);
    free_image_double(modgrad);
    // The loop above has advanced list_p, so the list is released through mem_p.
    lsd_free(mem_p);
    free(image);
  }
}

TEST(NfaDeathTest, ReportsTheFailureAndExitsWithStatusOne) {
  // Static, so that the capture-free lambdas below can name them.
  static std::vector<double> data(4, 0.0);
  static image_double_s angles = {data.data(), 2, 2};
  const FatalCase cases[] = {
      {"nfa: wrong n, k or p values.", [] { nfa(5, 6, 0.125, 0.0); }},
      {"nfa: wrong n, k or p values.", [] { nfa(-1, 0, 0.125, 0.0); }},
      {"nfa: wrong n, k or p values.", [] { nfa(5, 1, 0.0, 0.0); }},
      {"nfa: wrong n, k or p values.", [] { nfa(5, 1, 1.0, 0.0); }},
      {"ri_ini: invalid rectangle.", [] { ri_ini(NULL); }},
      {"ri_inc: NULL iterator.", [] { ri_inc(NULL); }},
      {"ri_end: NULL iterator.", [] { ri_end(NULL); }},
      {"inter_low: unsuitable input, 'x1>x2' or 'x<x1' or 'x>x2'.",
       [] { inter_low(0.5, 1.0, 0.0, 2.0, 1.0); }},
      {"inter_hi: unsuitable input, 'x1>x2' or 'x<x1' or 'x>x2'.",
       [] { inter_hi(1.5, 2.0, 0.0, 1.0, 1.0); }},
      {"rect_nfa: invalid rectangle.", [] { rect_nfa(NULL, &angles, 0.0); }},
      {"rect_nfa: invalid 'angles'.",
       [] {
         // A zeroed rectangle will do: the image pointer is checked before any field of the
         // rectangle is read.
         rect r = {};
         rect_nfa(&r, NULL, 0.0);
       }},
  };
  for (const FatalCase& c : cases) ExpectFatal(c);
}

TEST(InterLowHigh, VerticalSidesTakeTheirEnds) {
  // The lower and upper ends must come out the same whichever way the side runs; interpolating
  // would divide by x2 - x1 = 0.
  EXPECT_EQ(inter_low(4.0, 4.0, 1.0, 4.0, -1.0), -1.0);
  EXPECT_EQ(inter_hi(4.0, 4.0, 1.0, 4.0, -1.0), 1.0);
  EXPECT_EQ(inter_low(4.0, 4.0, -1.0, 4.0, 1.0), -1.0);
  EXPECT_EQ(inter_hi(4.0, 4.0, -1.0, 4.0, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(inter_low(1.5, 1.0, 0.0, 2.0, 1.0), 0.5);
}

}  // namespace
