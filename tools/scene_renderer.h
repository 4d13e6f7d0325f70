// Turns a scene layout into a picture: every pixel's rays (2 x 2 per pixel) are traced against
// the ground plane, the facades, posts and tree crowns, lit by sun and sky with cast shadows,
// then the picture is blurred a little and given sensor noise.
#ifndef TRELLON_TOOLS_SCENE_RENDERER_H_
#define TRELLON_TOOLS_SCENE_RENDERER_H_

#include <opencv2/core.hpp>

#include "tools/scene_layout.h"

namespace trellon::scenes {

// An 8-bit, 3-channel BGR picture of the layout's size.
cv::Mat RenderScene(const SceneLayout& layout);

// The same before blur and noise, as linear RGB floats (CV_32FC3, RGB order), for checks of the
// geometry.
cv::Mat RenderSharp(const SceneLayout& layout);

}  // namespace trellon::scenes

#endif  // TRELLON_TOOLS_SCENE_RENDERER_H_
