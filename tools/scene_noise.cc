/*
 * Builds texture without stored state: the fractal sum samples the smooth noise once per kept
 * octave, and that blends hashes of four lattice corners, so equal arguments give equal values in
 * any call order.
 */
#include "tools/scene_noise.h"

#include <cmath>

namespace trellon::scenes {

double CellHash(int64_t i, int64_t j, uint32_t salt) {
  uint64_t h = uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j) * 0xC2B2AE3D27D4EB4Full ^
               uint64_t(salt) * 0x165667B19E3779F9ull;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  // The top 53 bits fit a double exactly, so the result cannot round up to 1.
  return double(h >> 11) * (1.0 / 9007199254740992.0);
}

double ValueNoise(double x, double y, uint32_t salt) {
  // Floor keeps cells continuous below zero, where a cast would truncate: x = -0.25 gives cell -1
  // and u = 0.75.
  const double fx = std::floor(x), fy = std::floor(y);
  const int64_t i = int64_t(fx), j = int64_t(fy);
  double u = x - fx, v = y - fy;
  // Zero slope at both ends hides creases at cell borders.
  u = u * u * (3.0 - 2.0 * u);
  v = v * v * (3.0 - 2.0 * v);
  const double a = CellHash(i, j, salt), b = CellHash(i + 1, j, salt);
  const double c = CellHash(i, j + 1, salt), d = CellHash(i + 1, j + 1, salt);
  return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

double FractalNoise(double x, double y, double wavelength, int octaves, double footprint,
                    uint32_t salt) {
  double sum = 0.0, amplitude = 0.5, total = 0.0;
  for (int octave = 0; octave < octaves; ++octave) {
    // Layers finer than a pixel would only add aliasing; they contribute their mean, 0.
    if (wavelength >= footprint * 2.0) {
      sum +=
          amplitude * (ValueNoise(x / wavelength, y / wavelength, salt + uint32_t(octave)) - 0.5);
    }
    // Skipped octaves count too, so fading detail does not boost the rest: with one of two octaves
    // kept, 0.25 / 0.75 limits the result to about 0.33.
    total += amplitude;
    wavelength *= 0.5;
    amplitude *= 0.5;
  }
  return total > 0.0 ? sum / total : 0.0;
}

}  // namespace trellon::scenes
