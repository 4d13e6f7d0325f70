#include "tools/scene_walk.h"

#include <algorithm>
#include <cmath>

namespace trellon::scenes {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 180.0 / kPi;

}  // namespace

SceneLayout WalkingFrame(const SceneLayout& start, int frame, const WalkMotion& motion) {
  SceneLayout layout = start;
  layout.index = start.index + frame;  // the noise of each frame is its own
  const Camera& camera = start.camera;
  // The turn may not carry the vanishing point closer than a tenth of the width to either side.
  const double limit = std::atan(0.4 * start.width / camera.focal) * kDegreesPerRadian;
  const double turn = motion.turnDegrees * std::sin(2 * kPi * frame / kWalkTurnFrames);
  layout.yaw_deg = std::clamp(start.yaw_deg + turn, -limit, limit);
  layout.pitch_deg =
      start.pitch_deg + motion.bobDegrees * std::sin(2 * kPi * frame / kWalkBobFrames);
  cv::Vec3d position = camera.position;
  position[2] += kWalkStepMetres * frame;
  layout.camera = Camera::Make(camera.focal, camera.cx, camera.cy, position, layout.yaw_deg,
                               layout.pitch_deg, layout.roll_deg);
  return layout;
}

}  // namespace trellon::scenes
