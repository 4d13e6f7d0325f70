// Deterministic value noise for textures: a hashed lattice, smoothly interpolated, summed over
// octaves. Octaves finer than a pixel's footprint are left out so distant texture fades to its
// mean instead of aliasing.
#ifndef TRELLON_TOOLS_SCENE_NOISE_H_
#define TRELLON_TOOLS_SCENE_NOISE_H_

#include <cstdint>

namespace trellon::scenes {

// A well-mixed 32-bit hash of a lattice cell and a salt, as a value in [0, 1).
double CellHash(int64_t i, int64_t j, uint32_t salt);

// Smooth noise in [0, 1) at (x, y); lattice spacing 1.
double ValueNoise(double x, double y, uint32_t salt);

// Sum of `octaves` noise layers from wavelength `wavelength` down, each half the previous,
// stopping at layers whose wavelength is below `footprint`; the result is centred on 0 and
// roughly within [-0.5, 0.5].
double FractalNoise(double x, double y, double wavelength, int octaves, double footprint,
                    uint32_t salt);

}  // namespace trellon::scenes

#endif  // TRELLON_TOOLS_SCENE_NOISE_H_
