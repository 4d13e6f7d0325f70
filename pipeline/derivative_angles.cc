// Why the fast arctangent gives libm's rounding: let t be the exact atan2, L libm's double
// (within an ulp or two of t) and a the value below (|a - t| < 1e-14 |a|, see kAtanSeries). Both
// round to the same float whenever every double within 2^-42 |a| of a rounds to the float that a
// rounds to: then t and L, which lie in that interval, round to it too. Rounding is monotonic, so
// checking the two ends of the interval checks all of it. Everything after the rounding (times
// 180, divided by pi, rounded, folded) is the same IEEE operations on the same float in both
// forms.
#include "pipeline/derivative_angles.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "pipeline/angles.h"

namespace trellon {

namespace {

// Native vector width: four doubles with AVX, two with SSE2 (every x86-64) and elsewhere.
#if defined(__AVX__)
constexpr int kLanes = 4;
#else
constexpr int kLanes = 2;
#endif
typedef double Reals __attribute__((vector_size(kLanes * sizeof(double))));
typedef int64_t Masks __attribute__((vector_size(kLanes * sizeof(int64_t))));
typedef float Floats __attribute__((vector_size(kLanes * sizeof(float))));

// The exact form, through libm.
inline float OrientationOf(float p, float q) {
  const float r = static_cast<float>(std::atan2(double(p), -double(q)));
  const float degrees = static_cast<float>(double(r) * 180.0 / kPi);
  return degrees >= 0 ? degrees : degrees + 180.0f;
}

// atan(t) / t = sum over k of (-1)^k t^2k / (2k + 1). The arguments are reduced to
// |t| <= tan(pi / 8), t^2 <= 0.1716, where the terms from k = 17 on sum to less than
// 0.1716^17 / 35 < 3e-15 of the value; with the rounding of the evaluation the relative error
// stays below 1e-14, twenty times inside the margin of 2^-42.
constexpr int kTerms = 17;
constexpr std::array<double, kTerms> AtanSeries() {
  std::array<double, kTerms> c{};
  for (int k = 0; k < kTerms; ++k) c[k] = (k % 2 == 0 ? 1.0 : -1.0) / (2 * k + 1);
  return c;
}
constexpr std::array<double, kTerms> kAtanSeries = AtanSeries();
constexpr double kTanPiOver8 = 0.41421356237309503;
constexpr double kRoundingMargin = 0x1p-42;  // relative

}  // namespace

void OrientationsFromDerivatives(const float* p, const float* q, int n, float* out) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    Floats pf, qf;
    std::memcpy(&pf, p + i, sizeof pf);
    std::memcpy(&qf, q + i, sizeof qf);
    const Reals y = __builtin_convertvector(pf, Reals);
    const Reals x = -__builtin_convertvector(qf, Reals);
    const Masks sign = Masks{} + std::numeric_limits<int64_t>::min();
    const Reals ax = reinterpret_cast<Reals>(reinterpret_cast<Masks>(x) & ~sign);
    const Reals ay = reinterpret_cast<Reals>(reinterpret_cast<Masks>(y) & ~sign);

    // atan(small / big) in 0..pi/4, then the octant, the half and the sign. Zeros follow atan2's
    // signed rules: (+-0, +0) gives +-0, (+-0, -0) gives +-pi, (y, +-0) gives +-pi/2.
    const Masks steep = ay > ax;
    const Reals big = steep ? ay : ax;
    const Reals z = big > 0 ? (steep ? ax : ay) / big : Reals{};
    const Masks reduced = z > kTanPiOver8;
    const Reals t = reduced ? (z - 1.0) / (z + 1.0) : z;  // atan(z) = pi/4 + atan(t)
    // The series as four Horner chains in s^4 that run side by side:
    // sum over j < 4 of s^j (c[j] + c[j + 4] s^4 + c[j + 8] s^8 + ...).
    const Reals s = t * t;
    const Reals s2 = s * s;
    const Reals s4 = s2 * s2;
    Reals c0 = Reals{} + kAtanSeries[16], c1 = Reals{} + kAtanSeries[13];
    Reals c2 = Reals{} + kAtanSeries[14], c3 = Reals{} + kAtanSeries[15];
    for (int k = 12; k >= 0; k -= 4) {
      c0 = c0 * s4 + kAtanSeries[k];
      if (k >= 4) {
        c1 = c1 * s4 + kAtanSeries[k - 3];
        c2 = c2 * s4 + kAtanSeries[k - 2];
        c3 = c3 * s4 + kAtanSeries[k - 1];
      }
    }
    Reals a = t * ((c0 + s * c1) + s2 * (c2 + s * c3));
    a = reduced ? kPi / 4 + a : a;
    a = steep ? kPi / 2 - a : a;
    a = (reinterpret_cast<Masks>(x) & sign) != 0 ? kPi - a : a;
    a = reinterpret_cast<Reals>(reinterpret_cast<Masks>(a) | (reinterpret_cast<Masks>(y) & sign));

    // The float it rounds to, and whether every double within the margin rounds to it as well.
    const Reals margin =
        reinterpret_cast<Reals>(reinterpret_cast<Masks>(a) & ~sign) * kRoundingMargin;
    const Reals r = __builtin_convertvector(__builtin_convertvector(a, Floats), Reals);
    const Reals low = __builtin_convertvector(__builtin_convertvector(a - margin, Floats), Reals);
    const Reals high = __builtin_convertvector(__builtin_convertvector(a + margin, Floats), Reals);
    // Infinities and NaN go to libm as well.
    const Masks sure = (low == r) & (high == r) & (ax < kInfinity) & (ay < kInfinity);

    // Degrees, rounded to single precision, and folded: for a float d in -180..0, d + 180 in
    // double rounds to the float that d + 180.0f gives (the double sum is exact unless |d| is
    // below 2^-22, where both give 180).
    const Reals degrees =
        __builtin_convertvector(__builtin_convertvector(r * 180.0 / kPi, Floats), Reals);
    const Floats folded = __builtin_convertvector(degrees >= 0 ? degrees : degrees + 180.0, Floats);
    std::memcpy(out + i, &folded, sizeof folded);
    int64_t unsure = 0;
    for (int k = 0; k < kLanes; ++k) unsure |= ~sure[k];
    if (unsure == 0) continue;
    for (int k = 0; k < kLanes; ++k) {
      if (!sure[k]) out[i + k] = OrientationOf(p[i + k], q[i + k]);
    }
  }
  for (; i < n; ++i) out[i] = OrientationOf(p[i], q[i]);
}

}  // namespace trellon
