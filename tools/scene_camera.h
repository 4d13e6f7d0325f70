// The pinhole camera of a scene: where it stands, where it looks, and how world points map to
// pixels. World frame: x to the right of the walkway, y up, z along the walkway; the ground is
// y = 0. Pixel coordinates put pixel (i, j) at its centre (i, j), x right and y down.
#ifndef TRELLON_TOOLS_SCENE_CAMERA_H_
#define TRELLON_TOOLS_SCENE_CAMERA_H_

#include <opencv2/core.hpp>

namespace trellon::scenes {

struct Camera {
  double focal = 500.0;       // pixels
  double cx = 0.0, cy = 0.0;  // principal point, pixels
  cv::Vec3d position;
  // World directions of the image's right, up and viewing axes (orthonormal).
  cv::Vec3d right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};

  // yaw turns the view to the right about the vertical, pitch tilts it down, roll turns the
  // picture clockwise about the viewing axis; all in degrees.
  static Camera Make(double focal, double cx, double cy, const cv::Vec3d& position, double yaw_deg,
                     double pitch_deg, double roll_deg);

  // Direction (not normalised) of the ray through a pixel position.
  cv::Vec3d RayThrough(double px, double py) const;
  // Pixel position of a world point; false when the point is not in front of the camera.
  bool Project(const cv::Vec3d& point, cv::Point2d* pixel) const;
  // Where lines of a world direction meet in the picture; false when they stay parallel there.
  bool VanishingPointOf(const cv::Vec3d& direction, cv::Point2d* pixel) const;
};

}  // namespace trellon::scenes

#endif  // TRELLON_TOOLS_SCENE_CAMERA_H_
