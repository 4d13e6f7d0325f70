/*
 * Turns points on the ground, on facades and in the sky into colours before any lighting.
 * GroundColour splits on the distance from the walkway's middle into paving, curb or verge, and
 * the verge splits again by its kind. The helpers share two ways of softening detail: lines and
 * windows go through StripeCoverage, and mottling goes through FractalNoise, both told how much
 * surface a sample spans. Nothing here keeps state, so each colour depends only on its arguments.
 * GroundBand repeats the boundaries of GroundColour and VergeColour, so a moved edge must be
 * changed in both.
 */
#include "tools/scene_textures.h"

#include <algorithm>
#include <cmath>

#include "tools/scene_noise.h"

namespace trellon::scenes {

namespace {

// Salts that keep the noise of different surfaces unrelated.
enum Salt : uint32_t {
  kTileSalt = 11,
  kStainSalt = 23,
  kGrainSalt = 37,
  kGrassSalt = 51,
  kDrySalt = 67,
  kSoilSalt = 79,
  kAsphaltSalt = 97,
  kWallSalt = 113,
  kCloudSalt = 131,
  kTreelineSalt = 149,
};

// Integral of the stripe pattern from 0 to u: stripes occupy [k period, k period + stripe).
double StripeIntegral(double u, double period, double stripe) {
  // Rounding down rather than toward zero keeps the integral right for negative u. With period 4
  // and stripe 1, u = 10 gives 2 whole cells plus a full stripe, 3; u = -2 gives -1 + min(2, 1) =
  // 0, as the gap before zero adds nothing.
  const double cells = std::floor(u / period);
  return cells * stripe + std::min(u - cells * period, stripe);
}

Colour Mix(const Colour& a, const Colour& b, double t) { return a + (b - a) * t; }

double Clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }

Colour PavingColour(const SceneLayout& layout, double x, double z, double fx, double fz) {
  const Paving& paving = layout.paving;
  const double u = x + layout.walkway_half_width;  // from the walkway's left edge
  const double row = std::floor(z / paving.tile_length);
  // Comparing with zero rather than one matters for rows behind the origin: fmod(-1, 2) is -1,
  // which still counts as odd.
  const double shift = paving.pattern == PavingPattern::kRunningBond && std::fmod(row, 2.0) != 0.0
                           ? 0.5 * paving.tile_width
                           : 0.0;
  const double column = std::floor((u + shift) / paving.tile_width);
  const double along = StripeCoverage(u + shift, paving.tile_width, paving.joint_width, fx);
  const double across = StripeCoverage(z, paving.tile_length, paving.joint_width, fz);
  // The share covered by either kind of joint, without counting crossings twice: 0.2 along and 0.1
  // across give 1 - 0.8 * 0.9 = 0.28.
  const double joint = 1.0 - (1.0 - along) * (1.0 - across);

  // Tile-to-tile shade differences average out once a sample spans several tiles.
  const double spans = std::max(fx / paving.tile_width, fz / paving.tile_length);
  // Full contrast up to half a tile per sample, then a linear fade that reaches zero at one and a
  // half tiles.
  const double tile_weight = Clamp01(1.5 - spans);
  const double tile = (CellHash(int64_t(column), int64_t(row), kTileSalt) - 0.5) * 2.0;
  const double footprint = std::max(fx, fz);
  const double stain = FractalNoise(x, z, 2.0, 3, footprint, kStainSalt);
  const double grain = FractalNoise(x, z, 0.06, 2, footprint, kGrainSalt);
  const double shade =
      1.0 + paving.tile_jitter * tile * tile_weight + paving.stain_strength * stain + 0.12 * grain;
  return Mix(paving.colour * shade, paving.joint_colour, joint);
}

Colour Curb(const SceneLayout& layout, double x, double z, double fx, double fz) {
  const double footprint = std::max(fx, fz);
  const double shade = 1.0 + 0.1 * FractalNoise(x, z, 0.3, 3, footprint, kGrainSalt);
  // A 12 mm joint across the curb at each whole metre of z.
  const double joint = StripeCoverage(z, 1.0, 0.012, fz);
  return Mix(layout.curb_colour * shade, layout.curb_colour * 0.6, joint);
}

Colour Grass(double x, double z, double footprint) {
  const double lush = FractalNoise(x, z, 0.8, 5, footprint, kGrassSalt);
  const double dry = Clamp01(0.5 + 1.5 * FractalNoise(x, z, 4.0, 2, footprint, kDrySalt));
  const Colour green = Mix(Colour(0.16, 0.32, 0.09), Colour(0.36, 0.42, 0.17), dry * 0.6);
  return green * (1.0 + 0.9 * lush);
}

Colour Soil(double x, double z, double footprint) {
  const double grain = FractalNoise(x, z, 0.5, 4, footprint, kSoilSalt);
  return Colour(0.36, 0.28, 0.2) * (1.0 + 0.6 * grain);
}

Colour Road(double across, double z, double fx, double fz) {
  const double footprint = std::max(fx, fz);
  const Colour asphalt = Colour(0.24, 0.24, 0.25) *
                         (1.0 + 0.35 * FractalNoise(across, z, 0.2, 4, footprint, kAsphaltSalt));
  // A dashed centre line 3.5 m into the road: 3 m of paint every 9 m.
  const double line = StripeCoverage(across - 3.5, 1e9, 0.12, fx);
  // StripeCoverage measures the 6 m gaps here, and the paint is what remains. The gap around z = 0
  // runs from -4.5 to 1.5, so the first dash ahead lies from 1.5 to 4.5. The huge period given to
  // the two lengthwise lines leaves a single stripe of each.
  const double dash = 1.0 - StripeCoverage(z - 3.0 + 4.5, 9.0, 6.0, fz);
  // The road's edge line, solid.
  const double edge = StripeCoverage(across - 0.25, 1e9, 0.1, fx);
  const double paint = Clamp01(line * dash + edge);
  return Mix(asphalt, Colour(0.82, 0.82, 0.8), paint);
}

// What lies beside the walkway, `d` metres past the curb on one side.
Colour VergeColour(const SceneLayout& layout, Verge verge, double d, double x, double z, double fx,
                   double fz) {
  const double footprint = std::max(fx, fz);
  switch (verge) {
    case Verge::kGrass:
      return Grass(x, z, footprint);
    case Verge::kSoilThenGrass:
      return d < layout.soil_width ? Soil(x, z, footprint) : Grass(x, z, footprint);
    case Verge::kRoad: {
      const double across = d - layout.road_gap;
      // The road is 7.5 m wide, with grass before and beyond it. GroundBand draws the same limits,
      // including which side the exact 7.5 belongs to.
      if (across < 0.0 || across > 7.5) return Grass(x, z, footprint);
      return Road(across, z, fx, fz);
    }
  }
  return Grass(x, z, footprint);
}

}  // namespace

// Moves u by half a stripe so that stripes start at multiples of the period, as StripeIntegral
// expects, then divides the covered length by the footprint. With period 1, stripe 0.2, u = 0 and
// footprint 0.4, the ends are -0.1 and 0.3, the integrals 0 and 0.2, and the share 0.5.
double StripeCoverage(double u, double period, double stripe, double footprint) {
  const double shifted = u + 0.5 * stripe;
  // A vanishing footprint would divide by almost nothing, so it becomes a plain inside-or-outside
  // test at the point.
  if (footprint < 1e-9) {
    const double phase = shifted - std::floor(shifted / period) * period;
    return phase < stripe ? 1.0 : 0.0;
  }
  const double a = shifted - 0.5 * footprint, b = shifted + 0.5 * footprint;
  return Clamp01((StripeIntegral(b, period, stripe) - StripeIntegral(a, period, stripe)) /
                 footprint);
}

// The sign tells the side and the size counts outward: 0 paving, 1 curb, 2 and up the verge. With
// a half width of 1.5, a curb of 0.2 and a road gap of 1, x = -3 lies 1.3 past the curb, on the
// road, and gives -3.
int GroundBand(const SceneLayout& layout, double x) {
  const double distance = std::abs(x);
  if (distance < layout.walkway_half_width) return 0;
  const double past_curb = distance - layout.walkway_half_width - layout.curb_width;
  if (past_curb < 0.0) return x < 0.0 ? -1 : 1;
  const int side = x < 0.0 ? -1 : 1;
  int band = 2;
  switch (side < 0 ? layout.verge_left : layout.verge_right) {
    case Verge::kGrass:
      break;
    case Verge::kSoilThenGrass:
      band += past_curb < layout.soil_width ? 0 : 1;
      break;
    case Verge::kRoad:
      band += past_curb < layout.road_gap ? 0 : past_curb <= layout.road_gap + 7.5 ? 1 : 2;
      break;
  }
  return side * band;
}

Colour GroundColour(const SceneLayout& layout, double x, double z, double footprint_x,
                    double footprint_z) {
  const double distance = std::abs(x);
  if (distance < layout.walkway_half_width)
    return PavingColour(layout, x, z, footprint_x, footprint_z);
  const double past_curb = distance - layout.walkway_half_width - layout.curb_width;
  if (past_curb < 0.0) return Curb(layout, x, z, footprint_x, footprint_z);
  return VergeColour(layout, x < 0.0 ? layout.verge_left : layout.verge_right, past_curb, x, z,
                     footprint_x, footprint_z);
}

Colour FacadeColour(const Facade& facade, double z, double y, double footprint) {
  const double shade = 1.0 + 0.12 * FractalNoise(z, y, 1.5, 4, footprint, kWallSalt);
  Colour wall = facade.colour * shade;
  // A darker plinth and a lighter cornice, their edges filtered like the stripes.
  const double plinth = Clamp01((0.5 - y) / std::max(footprint, 1e-6) + 0.5);
  const double cornice = Clamp01((y - facade.height + 0.35) / std::max(footprint, 1e-6) + 0.5);
  // Inside the plinth or cornice the colour is final, so no moulding or window is drawn there. The
  // factors equal those of the blend below at full weight, which leaves no step where the ramp
  // ends.
  if (plinth >= 1.0) return wall * 0.7;
  if (cornice >= 1.0) return wall * 1.12;
  if (plinth > 0.0 || cornice > 0.0) wall *= 1.0 - 0.3 * plinth + 0.12 * cornice;
  // A moulding along each floor line: long edges that run toward the vanishing point.
  const double band = StripeCoverage(y, facade.storey, 0.18, footprint);
  wall = Mix(wall, wall * 0.78, band);
  // Windows: rows per storey, columns every window_spacing.
  const double window_height = facade.storey * 0.48;
  // For a 3 m storey the windows are 1.44 m high around 1.35 m, so they span 0.63 to 2.07 m and
  // stay clear of the floor lines.
  const double row =
      StripeCoverage(y - 0.45 * facade.storey, facade.storey, window_height, footprint);
  const double column = StripeCoverage(z - 0.5 * facade.window_spacing, facade.window_spacing,
                                       0.45 * facade.window_spacing, footprint);
  const double storey_index = std::floor(y / facade.storey);
  // Each window lies wholly inside one cell of spacing by storey, so hashing the cell gives the
  // whole pane one brightness.
  const double glint = 0.8 + 0.5 * CellHash(int64_t(std::floor(z / facade.window_spacing)),
                                            int64_t(storey_index), kWallSalt);
  return Mix(wall, facade.window_colour * glint, row * column);
}

Colour HazeColour(const SceneLayout& layout) {
  return layout.light.overcast ? Colour(0.8, 0.81, 0.83) : Colour(0.76, 0.82, 0.9);
}

Colour SkyColour(const SceneLayout& layout, const cv::Vec3d& direction, double pixel_angle) {
  // Clamping keeps asin within its domain when rounding pushes a unit vector past 1, and treats
  // directions below level as the horizon.
  const double elevation = std::asin(std::min(1.0, std::max(0.0, direction[1])));
  const Colour horizon = HazeColour(layout);
  const Colour zenith = layout.light.overcast ? Colour(0.66, 0.68, 0.72) : Colour(0.32, 0.52, 0.84);
  Colour sky = Mix(horizon, zenith, std::pow(Clamp01(direction[1] * 2.5), 0.7));

  // Clouds on a plane 1 km up: they shrink toward the horizon as the ground texture does.
  const double up = std::max(direction[1], 0.02);
  const double cx = direction[0] / up * 1000.0, cz = direction[2] / up * 1000.0;
  // A pixel's patch on the cloud plane grows with distance, 1 / up, and again with the slant of
  // the view, hence the square.
  const double spread = pixel_angle * 1000.0 / (up * up);
  const double cloud = FractalNoise(cx, cz, 3000.0, 4, spread, kCloudSalt);
  const double cover = layout.light.overcast ? 0.75 : 0.35;
  // Cover sets the noise level where cloud starts. Overcast, it starts above -0.25 and is full
  // from about 0.08; otherwise it starts at 0.15 and is full from about 0.48.
  const double amount = Clamp01((cloud + 0.5 - (1.0 - cover)) * 3.0);
  const Colour cloud_colour =
      layout.light.overcast ? Colour(0.6, 0.61, 0.64) : Colour(0.95, 0.95, 0.96);
  // Clouds fade out as the view drops below 0.125, so the sky meets HazeColour exactly at the
  // horizon.
  sky = Mix(sky, cloud_colour * (0.85 + 0.3 * (cloud + 0.5)), amount * Clamp01(direction[1] * 8.0));

  if (layout.treeline_deg > 0.0) {
    // Distant trees as a ragged band standing on the horizon, faded by the haze.
    const double azimuth = std::atan2(direction[0], direction[2]);
    // The second coordinate is fixed, so the height of the trees varies with azimuth alone and
    // forms a single outline.
    const double ragged =
        FractalNoise(azimuth * 57.29578, 0.5, 12.0, 5, pixel_angle * 57.29578, kTreelineSalt);
    const double top = layout.treeline_deg * (1.0 + 0.8 * ragged) * 3.141592653589793 / 180.0;
    if (elevation < top) {
      const double leaf = FractalNoise(azimuth * 400.0, elevation * 400.0, 1.0, 3,
                                       pixel_angle * 400.0, kTreelineSalt + 1);
      const Colour trees = Colour(0.2, 0.3, 0.16) * (1.0 + 0.5 * leaf);
      sky = Mix(trees, horizon, 0.45);
    }
  }
  return sky;
}

}  // namespace trellon::scenes
