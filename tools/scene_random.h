// A small seeded generator whose sequence is the same with every compiler and standard library,
// so a seed names the same scene everywhere (the standard distributions differ between
// implementations).
#ifndef TRELLON_TOOLS_SCENE_RANDOM_H_
#define TRELLON_TOOLS_SCENE_RANDOM_H_

#include <cmath>
#include <cstdint>

namespace trellon::scenes {

// splitmix64: one 64-bit state, one multiply-xorshift output per step.
class SceneRandom {
 public:
  explicit SceneRandom(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform in [0, 1) with 53 random bits.
  double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Uniform(double low, double high) { return low + (high - low) * Unit(); }
  // Uniform integer in [low, high].
  int Integer(int low, int high) {
    return low + int(Next() % uint64_t(int64_t(high) - int64_t(low) + 1));
  }
  bool Chance(double probability) { return Unit() < probability; }
  // Standard normal deviates by Box-Muller, both of each pair used in turn.
  double Normal() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    const double u1 = 1.0 - Unit();  // in (0, 1], keeps the logarithm finite
    const double u2 = Unit();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    spare_ = radius * std::sin(6.283185307179586 * u2);
    has_spare_ = true;
    return radius * std::cos(6.283185307179586 * u2);
  }

 private:
  uint64_t state_;
  double spare_ = 0.0;
  bool has_spare_ = false;
};

// Mixes a seed and a picture index into an independent stream seed, so picture k of a seed is
// the same whatever the number of pictures asked for.
inline uint64_t StreamSeed(uint64_t seed, uint64_t index) {
  SceneRandom mixer(seed ^ (index * 0xD1B54A32D192ED03ull));
  mixer.Next();
  return mixer.Next();
}

}  // namespace trellon::scenes

#endif  // TRELLON_TOOLS_SCENE_RANDOM_H_
