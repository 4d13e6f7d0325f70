// Everything that makes one walkway scene: the camera, the paving, what lies beside the walkway,
// facades, poles and trees, the light and the picture defects. A layout is drawn at random from
// a seed and a picture index, and the renderer turns it into a picture.
#ifndef TRELLON_TOOLS_SCENE_LAYOUT_H_
#define TRELLON_TOOLS_SCENE_LAYOUT_H_

#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "tools/scene_camera.h"

namespace trellon::scenes {

// Colours are linear-ish RGB in [0, 1].
using Colour = cv::Vec3d;

enum class PavingPattern { kGrid, kRunningBond, kSlabs };
enum class Verge { kGrass, kSoilThenGrass, kRoad };

struct Paving {
  PavingPattern pattern = PavingPattern::kGrid;
  double tile_width = 0.3;   // across the walkway, metres
  double tile_length = 0.3;  // along the walkway, metres
  double joint_width = 0.01;
  Colour colour{0.55, 0.55, 0.55};
  Colour joint_colour{0.3, 0.3, 0.3};
  double tile_jitter = 0.08;  // brightness spread between tiles
  double stain_strength = 0.1;
};

struct Facade {
  double side = 1.0;    // +1 right of the walkway, -1 left
  double offset = 0.0;  // distance of the wall plane from the walkway's centre line, metres
  double z_begin = 0.0, z_end = 100.0;
  double height = 6.0;
  double storey = 3.0;  // height of one floor: horizontal bands and window rows
  double window_spacing = 3.0;
  Colour colour{0.6, 0.5, 0.4};
  Colour window_colour{0.15, 0.18, 0.22};
};

// A vertical cylinder: a lamp or sign post, or a tree trunk with a crown of leaves.
struct Post {
  double x = 0.0, z = 10.0;
  double radius = 0.08;
  double height = 5.0;
  Colour colour{0.35, 0.35, 0.37};
  double crown_radius = 0.0;  // 0 for a bare post
  Colour crown_colour{0.2, 0.35, 0.12};
};

struct Light {
  cv::Vec3d toward_sun{0.3, 0.8, 0.5};  // unit vector
  double sun = 0.7;                     // direct light share
  double ambient = 0.5;                 // sky light share
  bool overcast = false;
};

struct SceneLayout {
  int width = 640, height = 480;
  uint64_t seed = 1;
  int index = 0;
  Camera camera;
  double walkway_half_width = 1.2;
  double curb_width = 0.15;
  Colour curb_colour{0.75, 0.75, 0.72};
  Paving paving;
  Verge verge_left = Verge::kGrass, verge_right = Verge::kGrass;
  double soil_width = 0.8;
  double road_gap = 1.5;  // grass between the walkway's curb and a road
  std::vector<Facade> facades;
  std::vector<Post> posts;
  Light light;
  double treeline_deg = 0.0;     // angular height of distant trees above the horizon, 0 for none
  double haze_distance = 250.0;  // metres at which distant ground fades about two thirds to haze
  double blur_sigma = 0.6;       // pixels
  double noise_sigma = 2.0;      // grey levels
  double yaw_deg = 0.0, pitch_deg = 0.0, roll_deg = 0.0;

  // Where the walkway's lines meet in the picture (exact, sub-pixel).
  cv::Point2d VanishingPoint() const;
  // Four human-readable header lines describing the scene (no line ends).
  std::vector<std::string> Describe(const std::string& name) const;
};

// Draws the layout of picture `index` of `seed` for a picture of the given size. Its vanishing
// point lies well inside the picture.
SceneLayout RandomSceneLayout(uint64_t seed, int index, int width, int height);

}  // namespace trellon::scenes

#endif  // TRELLON_TOOLS_SCENE_LAYOUT_H_
