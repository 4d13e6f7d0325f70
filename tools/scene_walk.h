// A walk along one scene: the camera of the scene's first picture moves forward along the walkway
// frame by frame, turning slowly from side to side and bobbing with each step, as a camera carried
// by a walker does. The frames are pictures of the same layout with their own noise, for measuring
// how an estimate follows, and how steady it stays, from one video frame to the next.
#ifndef TRELLON_TOOLS_SCENE_WALK_H_
#define TRELLON_TOOLS_SCENE_WALK_H_

#include "tools/scene_layout.h"

namespace trellon::scenes {

// Metres walked per frame: a walking pace of 2.4 m/s filmed at 30 frames a second.
constexpr double kWalkStepMetres = 0.08;
// The frames of one full swing of the slow turn, and of one step pair's bob.
constexpr int kWalkTurnFrames = 120;
constexpr int kWalkBobFrames = 14;

struct WalkMotion {
  double turnDegrees = 5.0;  // yaw either way: looking about while walking
  double bobDegrees = 0.8;   // pitch either way with the steps: a hand-held camera
};

// Frame `frame` (0, 1, ...) of the walk through `start`: its camera moved and turned, its noise
// drawn afresh. The turn is kept within what keeps the vanishing point inside the picture.
SceneLayout WalkingFrame(const SceneLayout& start, int frame, const WalkMotion& motion = {});

}  // namespace trellon::scenes

#endif  // TRELLON_TOOLS_SCENE_WALK_H_
