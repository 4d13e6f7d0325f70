#include "pipeline/derivative_angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "pipeline/edge_orientation_oracle.h"

namespace trellon {
namespace {

// Computes all pairs at once and compares each with the plain form, bit for bit; returns how many
// differ.
int CountDifferences(const std::vector<float>& p, const std::vector<float>& q) {
  std::vector<float> fast(p.size());
  OrientationsFromDerivatives(p.data(), q.data(), static_cast<int>(p.size()), fast.data());
  int differences = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const float plain = OrientationFromDerivativesPlainly(p[i], q[i]);
    // Bit for bit: -0 against 0 and NaN payloads count.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (std::memcmp(&plain, &fast[i], sizeof plain) != 0) {
      if (++differences <= 5) {
        ADD_FAILURE() << "p " << p[i] << " q " << q[i] << ": " << fast[i] << " instead of "
                      << plain;
      }
    }
  }
  return differences;
}

TEST(OrientationsFromDerivativesTest, EqualLibmOnDerivativesOfEveryKind) {
  std::mt19937 random(3);
  std::vector<float> p, q;
  // Derivatives as the pictures give them: sums of scaled intensities, from -4 to 4.
  std::uniform_int_distribution<int> intensity(-1020, 1020);
  for (int i = 0; i < 1000000; ++i) {
    p.push_back(static_cast<float>(intensity(random)) * (1.0f / 255.0f));
    q.push_back(static_cast<float>(intensity(random)) * (1.0f / 255.0f));
  }
  // Any magnitudes and signs, far apart or close together.
  std::uniform_real_distribution<float> exponent(-40.0f, 40.0f);
  std::uniform_real_distribution<float> nearOne(0.999f, 1.001f);
  for (int i = 0; i < 1000000; ++i) {
    const float sign = random() % 2 ? 1.0f : -1.0f;
    p.push_back(sign * std::pow(10.0f, exponent(random)));
    q.push_back((random() % 2 ? 1.0f : -1.0f) * (i % 2 ? std::pow(10.0f, exponent(random))
                                                       : std::fabs(p.back()) * nearOne(random)));
  }
  // Zeros of both signs, infinities and NaN: atan2's special cases.
  const float kInf = std::numeric_limits<float>::infinity();
  const float specials[] = {0.0f,   -0.0f,  1.0f,  -1.0f,
                            3.5f,   kInf,   -kInf, std::numeric_limits<float>::quiet_NaN(),
                            1e-45f, -1e-45f};
  for (float a : specials) {
    for (float b : specials) {
      p.push_back(a);
      q.push_back(b);
    }
  }
  EXPECT_EQ(CountDifferences(p, q), 0);
}

// Pairs whose arctangent lies within a hundred-thousandth of a float step of a rounding boundary,
// a few hundred found among some twenty million: where the vector form's value could round the
// other way, it has to hand the pair to libm.
TEST(OrientationsFromDerivativesTest, EqualLibmNextToEveryRoundingBoundary) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> any(-4.0f, 4.0f);
  std::vector<float> p, q;
  while (p.size() < 400) {
    const float a = any(random), b = any(random);
    const double r = std::atan2(double(a), -double(b));
    const float f = static_cast<float>(r);
    const float other = std::nextafter(f, r < f ? -10.0f : 10.0f);
    const double midpoint = (double(f) + double(other)) / 2;
    if (std::fabs(r - midpoint) <= 1e-5 * std::fabs(double(other) - double(f))) {
      p.push_back(a);
      q.push_back(b);
    }
  }
  EXPECT_EQ(CountDifferences(p, q), 0);
}

}  // namespace
}  // namespace trellon
