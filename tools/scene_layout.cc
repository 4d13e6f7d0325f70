/*
 * Draws a random walkway scene from a seed and a picture number, and describes it in text.
 * RandomSceneLayout makes one random stream from both numbers and hands it to the helpers in turn,
 * so the order of draws is part of the result: a draw added, removed or moved changes everything
 * drawn after it. The walkway and curb widths come first because the camera, buildings, trees and
 * lamp posts are placed by them. VanishingPoint and Describe only read the finished layout.
 */
#include "tools/scene_layout.h"

#include <cmath>
#include <cstdio>

#include "tools/scene_random.h"

namespace trellon::scenes {

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.141592653589793;

// The walkway's lines run along +z; their meeting point is the picture's vanishing point.
const cv::Vec3d kWalkwayAxis(0.0, 0.0, 1.0);

// One brightness factor is shared by the three channels and each then varies by at most 4 percent,
// so the hue stays close to the given colour. Nothing is clamped: the brightest base used here,
// 0.80 with spread 0.1, reaches at most 0.8 * 1.1 * 1.04 = 0.915.
Colour Jitter(SceneRandom& random, const Colour& colour, double spread) {
  const double brightness = random.Uniform(1.0 - spread, 1.0 + spread);
  Colour out;
  for (int c = 0; c < 3; ++c) out[c] = colour[c] * brightness * random.Uniform(0.96, 1.04);
  return out;
}

// Needs the layout's width, height and walkway half width to be set, and writes the chosen yaw,
// pitch and roll back into it, so that Describe reports the angles of the camera returned.
Camera RandomCamera(SceneRandom& random, SceneLayout& layout) {
  const double w = layout.width, h = layout.height;
  const double focal = w * random.Uniform(0.85, 1.05);
  const double cx = w * 0.5 + w * random.Uniform(-0.01, 0.01);
  const double cy = h * 0.5 + h * random.Uniform(-0.01, 0.01);
  const cv::Vec3d position(random.Uniform(-0.4, 0.4) * layout.walkway_half_width,
                           random.Uniform(1.5, 1.7), 0.0);
  // Yaw and pitch keep the vanishing point in the upper middle of the picture; draws that roll
  // it out of the allowed box are drawn again.
  const double max_yaw = std::atan(0.28 * w / focal) * kDegreesPerRadian;
  // Pitch alone puts the point focal * tan(pitch) above cy, so the lowest allowed place, 0.45 of
  // the height, gives the smallest pitch. For 640x480 with focal 640 and cy 240 the range is
  // atan(24 / 640) = 2.1 to atan(134.4 / 640) = 11.9 degrees.
  const double min_pitch = std::atan((cy - 0.45 * h) / focal) * kDegreesPerRadian;
  const double max_pitch = std::atan((cy - 0.22 * h) / focal) * kDegreesPerRadian;
  for (int attempt = 0; attempt < 64; ++attempt) {
    layout.yaw_deg = random.Uniform(-max_yaw, max_yaw);
    layout.pitch_deg = random.Uniform(min_pitch, max_pitch);
    layout.roll_deg = random.Uniform(-2.0, 2.0);
    Camera camera =
        Camera::Make(focal, cx, cy, position, layout.yaw_deg, layout.pitch_deg, layout.roll_deg);
    cv::Point2d vp;
    // The projection is tested first, so `vp` is read only once it has been written. The box is
    // wider than the ranges above, which leaves room for roll and for yaw and pitch acting
    // together.
    if (camera.VanishingPointOf(kWalkwayAxis, &vp) && vp.x >= 0.08 * w && vp.x <= 0.92 * w &&
        vp.y >= 0.1 * h && vp.y <= 0.55 * h) {
      return camera;
    }
  }
  // After 64 refused draws a fixed view is used: without yaw and roll the point lies at cx and
  // 0.33 of the height, inside the box. The angles of the last refused draw must be overwritten
  // here.
  layout.yaw_deg = layout.roll_deg = 0.0;
  layout.pitch_deg = std::atan((cy - 0.33 * h) / focal) * kDegreesPerRadian;
  return Camera::Make(focal, cx, cy, position, 0.0, layout.pitch_deg, 0.0);
}

Paving RandomPaving(SceneRandom& random) {
  static const Colour kStones[] = {{0.55, 0.55, 0.56},
                                   {0.62, 0.58, 0.50},
                                   {0.58, 0.40, 0.34},
                                   {0.45, 0.47, 0.52},
                                   {0.68, 0.66, 0.62}};
  Paving paving;
  // The drawn number is cast to the pattern, so the range must match the enumerators, and a new
  // pattern also needs its own sizes below and a name in PatternName.
  paving.pattern = PavingPattern(random.Integer(0, 2));
  switch (paving.pattern) {
    case PavingPattern::kGrid:
      paving.tile_width = random.Uniform(0.2, 0.45);
      paving.tile_length = paving.tile_width * random.Uniform(0.8, 1.25);
      paving.joint_width = random.Uniform(0.006, 0.015);
      break;
    case PavingPattern::kRunningBond:
      paving.tile_width = random.Uniform(0.18, 0.3);
      paving.tile_length = random.Uniform(0.1, 0.2);
      paving.joint_width = random.Uniform(0.005, 0.01);
      break;
    case PavingPattern::kSlabs:
      paving.tile_width = random.Uniform(0.5, 1.0);
      paving.tile_length = paving.tile_width * random.Uniform(0.9, 1.6);
      paving.joint_width = random.Uniform(0.01, 0.025);
      break;
  }
  paving.colour = Jitter(random, kStones[random.Integer(0, 4)], 0.08);
  // Scaling the stone's final colour keeps the joints darker than their own tiles whichever stone
  // was drawn.
  paving.joint_colour = paving.colour * random.Uniform(0.45, 0.7);
  paving.tile_jitter = random.Uniform(0.03, 0.1);
  paving.stain_strength = random.Uniform(0.04, 0.18);
  return paving;
}

// A row of buildings along one side, with gaps between some of them.
void AddFacades(SceneRandom& random, double side, double offset, SceneLayout& layout) {
  static const Colour kWalls[] = {{0.72, 0.66, 0.55},
                                  {0.62, 0.42, 0.33},
                                  {0.78, 0.78, 0.74},
                                  {0.55, 0.58, 0.60},
                                  {0.80, 0.72, 0.52}};
  // The camera stands at z = 0, so a row can begin up to 4 behind it and already be alongside at
  // the picture's edge.
  double z = random.Uniform(-4.0, 8.0);
  while (z < 160.0) {
    Facade facade;
    facade.side = side;
    facade.offset = offset;
    facade.z_begin = z;
    // Every building is at least 8 long, which ends the loop after at most 21 of them. Only the
    // start is held below 160; the last one may reach past it.
    facade.z_end = z + random.Uniform(8.0, 35.0);
    facade.storey = random.Uniform(2.8, 3.6);
    // A whole number of storeys plus a strip on top: 3 storeys of 3.0 and 0.5 more make 9.5.
    facade.height = facade.storey * random.Integer(1, 6) + random.Uniform(0.3, 1.2);
    facade.window_spacing = random.Uniform(2.2, 4.0);
    facade.colour = Jitter(random, kWalls[random.Integer(0, 4)], 0.1);
    facade.window_colour = Jitter(random, Colour(0.14, 0.17, 0.22), 0.2);
    layout.facades.push_back(facade);
    // Four in ten buildings are followed by a gap of 2 to 10; otherwise the next begins exactly
    // where this one ends.
    z = facade.z_end + (random.Chance(0.4) ? random.Uniform(2.0, 10.0) : 0.0);
  }
}

void AddLampPosts(SceneRandom& random, double side, SceneLayout& layout) {
  const int count = random.Integer(1, 5);
  const double x =
      side * (layout.walkway_half_width + layout.curb_width + random.Uniform(0.3, 0.9));
  const double spacing = random.Uniform(10.0, 25.0);
  double z = random.Uniform(3.0, 14.0);
  // Colour and spacing are drawn once for the whole row, so its lamp posts match; trees draw both
  // anew each time.
  const Colour colour = Jitter(random, Colour(0.33, 0.34, 0.36), 0.25);
  for (int i = 0; i < count; ++i, z += spacing) {
    Post post;
    // The shift is smaller than the least distance from the curb: 0.3 - 0.05 - 0.1 for the
    // thickest post still leaves 0.15.
    post.x = x + random.Uniform(-0.05, 0.05);
    post.z = z;
    post.radius = random.Uniform(0.05, 0.1);
    post.height = random.Uniform(3.5, 7.0);
    post.colour = colour;
    layout.posts.push_back(post);
  }
}

void AddTrees(SceneRandom& random, double side, SceneLayout& layout) {
  const int count = random.Integer(1, 6);
  const double x =
      side * (layout.walkway_half_width + layout.curb_width + random.Uniform(1.0, 3.0));
  double z = random.Uniform(4.0, 16.0);
  // The gap is drawn in the loop's step, so one more is drawn after the last tree and also uses up
  // the stream.
  for (int i = 0; i < count; ++i, z += random.Uniform(6.0, 16.0)) {
    Post tree;
    tree.x = x + random.Uniform(-0.4, 0.4);
    tree.z = z;
    tree.radius = random.Uniform(0.1, 0.22);
    tree.height = random.Uniform(2.2, 3.5);
    tree.colour = Jitter(random, Colour(0.32, 0.25, 0.18), 0.2);
    // A crown radius above 0 is what makes Describe count a post as a tree. Crowns can hang over
    // the walkway, being up to 2.6 wide from the trunk.
    tree.crown_radius = random.Uniform(1.3, 2.6);
    tree.crown_colour = Jitter(random, Colour(0.2, 0.34, 0.12), 0.2);
    layout.posts.push_back(tree);
  }
}

Verge RandomVerge(SceneRandom& random) {
  // One draw decides among all three: grass in 45 percent of cases, soil then grass in 30 and road
  // in 25. A draw of 0.6 gives soil then grass.
  const double draw = random.Unit();
  if (draw < 0.45) return Verge::kGrass;
  if (draw < 0.75) return Verge::kSoilThenGrass;
  return Verge::kRoad;
}

const char* PatternName(PavingPattern pattern) {
  switch (pattern) {
    case PavingPattern::kGrid:
      return "grid";
    case PavingPattern::kRunningBond:
      return "bond";
    case PavingPattern::kSlabs:
      return "slabs";
  }
  return "?";
}

const char* VergeName(Verge verge) {
  switch (verge) {
    case Verge::kGrass:
      return "grass";
    case Verge::kSoilThenGrass:
      return "soil+grass";
    case Verge::kRoad:
      return "road";
  }
  return "?";
}

}  // namespace

cv::Point2d SceneLayout::VanishingPoint() const {
  // Stays (0, 0) if the camera has no such point; the cameras RandomCamera returns do have one.
  cv::Point2d vp(0.0, 0.0);
  camera.VanishingPointOf(kWalkwayAxis, &vp);
  return vp;
}

std::vector<std::string> SceneLayout::Describe(const std::string& name) const {
  int trees = 0;
  for (const Post& post : posts) trees += post.crown_radius > 0.0 ? 1 : 0;
  // snprintf is given the buffer's size, so a very long name is cut off at 511 characters instead
  // of running past the end.
  char line[512];
  std::vector<std::string> lines;
  std::snprintf(line, sizeof line, "trellon-scenes synthetic walkway %s %dx%d", name.c_str(), width,
                height);
  lines.emplace_back(line);
  std::snprintf(line, sizeof line,
                "seed %llu picture %d; pattern=%s tile=%.2fx%.2f verges=%s/%s facades=%d "
                "posts=%d trees=%d light=%s blur=%.2f noise=%.2f",
                static_cast<unsigned long long>(seed), index, PatternName(paving.pattern),
                paving.tile_width, paving.tile_length, VergeName(verge_left),
                VergeName(verge_right), int(facades.size()), int(posts.size()) - trees, trees,
                light.overcast ? "overcast" : "sun", blur_sigma, noise_sigma);
  lines.emplace_back(line);
  std::snprintf(line, sizeof line,
                "camera f=%.3f cx=%.3f cy=%.3f height=%.3f x=%.3f yaw=%.4f pitch=%.4f "
                "roll=%.4f deg; walkway width=%.3f",
                camera.focal, camera.cx, camera.cy, camera.position[1], camera.position[0], yaw_deg,
                pitch_deg, roll_deg, 2.0 * walkway_half_width);
  lines.emplace_back(line);
  const cv::Point2d vp = VanishingPoint();
  std::snprintf(line, sizeof line, "vp %.3f %.3f (exact; line 5 holds the rounded vp x y)", vp.x,
                vp.y);
  lines.emplace_back(line);
  return lines;
}

SceneLayout RandomSceneLayout(uint64_t seed, int index, int width, int height) {
  // Mixing the picture number into the seed lets any picture be drawn by itself, without drawing
  // those before it.
  SceneRandom random(StreamSeed(seed, uint64_t(index)));
  SceneLayout layout;
  layout.width = width;
  layout.height = height;
  layout.seed = seed;
  layout.index = index;
  layout.walkway_half_width = random.Uniform(0.8, 1.6);
  layout.curb_width = random.Uniform(0.1, 0.25);
  layout.curb_colour = Jitter(random, Colour(0.74, 0.74, 0.71), 0.08);
  layout.camera = RandomCamera(random, layout);
  layout.paving = RandomPaving(random);
  layout.verge_left = RandomVerge(random);
  layout.verge_right = RandomVerge(random);
  // At most one side may be a road; when both are drawn as roads, the left becomes grass.
  if (layout.verge_left == Verge::kRoad && layout.verge_right == Verge::kRoad) {
    layout.verge_left = Verge::kGrass;
  }
  // Both widths are drawn whatever the verges are, so the verge kinds do not shift the draws
  // through them.
  layout.soil_width = random.Uniform(0.4, 1.5);
  layout.road_gap = random.Uniform(0.5, 3.0);

  for (const double side : {-1.0, 1.0}) {
    const Verge verge = side < 0 ? layout.verge_left : layout.verge_right;
    // Beside a road the second half is not evaluated, so no number is drawn for it. Trees are
    // tried only where there are no buildings, while lamp posts can join either.
    const bool facade = verge != Verge::kRoad && random.Chance(0.4);
    if (facade) {
      AddFacades(random, side,
                 layout.walkway_half_width + layout.curb_width + random.Uniform(0.3, 4.0), layout);
    } else if (random.Chance(0.45)) {
      AddTrees(random, side, layout);
    }
    if (random.Chance(0.45)) AddLampPosts(random, side, layout);
  }

  layout.light.overcast = random.Chance(0.35);
  if (layout.light.overcast) {
    layout.light.sun = 0.12;
    layout.light.ambient = 0.88;
  } else {
    layout.light.sun = random.Uniform(0.5, 0.7);
    // The ambient share is chosen so that 0.6 to 0.8 of the sun plus the ambient light makes 1:
    // sun 0.6 with factor 0.7 gives 0.58.
    layout.light.ambient = 1.0 - layout.light.sun * random.Uniform(0.6, 0.8);
  }
  const double elevation = random.Uniform(25.0, 60.0) / kDegreesPerRadian;
  const double azimuth = random.Uniform(-3.14159, 3.14159);
  // This has length 1 by construction. Azimuth 0 lies along the walkway, and an elevation of at
  // least 25 degrees keeps the upward part above 0.42.
  layout.light.toward_sun = cv::Vec3d(std::cos(elevation) * std::sin(azimuth), std::sin(elevation),
                                      std::cos(elevation) * std::cos(azimuth));
  layout.treeline_deg = random.Chance(0.6) ? random.Uniform(0.8, 3.0) : 0.0;
  layout.haze_distance = random.Uniform(150.0, 450.0);
  layout.blur_sigma = random.Uniform(0.3, 1.1);
  layout.noise_sigma = random.Uniform(1.0, 4.0);
  return layout;
}

}  // namespace trellon::scenes
