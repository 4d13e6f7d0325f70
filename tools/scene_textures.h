// The surface colours of a scene, before light: paving, curbs, verges, roads, facades and sky.
// Every texture takes the footprint of the sample on the surface (metres along each axis) and
// box-filters its fine detail over it, so thin joints stay visible near the camera and blend
// into the surface colour far away instead of flickering.
#ifndef TRELLON_TOOLS_SCENE_TEXTURES_H_
#define TRELLON_TOOLS_SCENE_TEXTURES_H_

#include <opencv2/core.hpp>

#include "tools/scene_layout.h"

namespace trellon::scenes {

// Share of [u - footprint/2, u + footprint/2] covered by stripes of width `stripe` centred on
// the multiples of `period`.
double StripeCoverage(double u, double period, double stripe, double footprint);

// The ground at (x, z): walkway paving, curbs and what lies beside them.
Colour GroundColour(const SceneLayout& layout, double x, double z, double footprint_x,
                    double footprint_z);

// Which band of the ground lies at x: paving, curb, then the strips of the verge. Bands meet along
// straight lines, which the renderer resolves with several samples per pixel.
int GroundBand(const SceneLayout& layout, double x);

// A facade at distance `z` along the walkway and `y` above the ground.
Colour FacadeColour(const Facade& facade, double z, double y, double footprint);

// The sky (or the distant tree line) in a viewing direction (unit vector, pointing up or level).
Colour SkyColour(const SceneLayout& layout, const cv::Vec3d& direction, double pixel_angle);

// The far haze that distant surfaces fade into: the sky's colour at the horizon.
Colour HazeColour(const SceneLayout& layout);

}  // namespace trellon::scenes

#endif  // TRELLON_TOOLS_SCENE_TEXTURES_H_
