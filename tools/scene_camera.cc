/*
 * Builds a camera's three axes from yaw, pitch and roll, and maps world points and directions to
 * pixels. Both go through one projection: a point is first taken relative to the camera's
 * position, while a direction is used as it is, which gives the pixel its parallel lines run
 * towards.
 */
#include "tools/scene_camera.h"

#include <cmath>

namespace trellon::scenes {

namespace {

constexpr double kRadiansPerDegree = 3.141592653589793 / 180.0;

// Maps a camera-relative vector to the image plane; false when it points behind the camera.
bool ToPixel(const Camera& camera, const cv::Vec3d& relative, cv::Point2d* pixel) {
  const double depth = relative.dot(camera.forward);
  // A direction parallel to the image plane has depth 0 and no meeting point; `pixel` is then left
  // unwritten.
  if (depth <= 1e-12) return false;
  pixel->x = camera.cx + camera.focal * relative.dot(camera.right) / depth;
  pixel->y = camera.cy - camera.focal * relative.dot(camera.up) / depth;
  return true;
}

}  // namespace

Camera Camera::Make(double focal, double cx, double cy, const cv::Vec3d& position, double yaw_deg,
                    double pitch_deg, double roll_deg) {
  Camera camera;
  camera.focal = focal;
  camera.cx = cx;
  camera.cy = cy;
  camera.position = position;
  const double yaw = yaw_deg * kRadiansPerDegree;
  const double pitch = pitch_deg * kRadiansPerDegree;
  const double roll = roll_deg * kRadiansPerDegree;
  // Yaw about the world vertical.
  cv::Vec3d forward(std::sin(yaw), 0.0, std::cos(yaw));
  cv::Vec3d right(std::cos(yaw), 0.0, -std::sin(yaw));
  cv::Vec3d up(0.0, 1.0, 0.0);
  // Pitch down about the camera's right axis.
  const cv::Vec3d pitched_forward = forward * std::cos(pitch) - up * std::sin(pitch);
  // This still needs the forward axis from before the pitch, so the new one waits in its own
  // variable.
  up = up * std::cos(pitch) + forward * std::sin(pitch);
  forward = pitched_forward;
  // Roll about the viewing axis.
  const cv::Vec3d rolled_right = right * std::cos(roll) - up * std::sin(roll);
  up = up * std::cos(roll) + right * std::sin(roll);
  right = rolled_right;
  camera.forward = forward;
  camera.right = right;
  camera.up = up;
  return camera;
}

cv::Vec3d Camera::RayThrough(double px, double py) const {
  // The ray's depth is `focal`, so projecting it cancels the focal length and returns px and py.
  return forward * focal + right * (px - cx) - up * (py - cy);
}

bool Camera::Project(const cv::Vec3d& point, cv::Point2d* pixel) const {
  return ToPixel(*this, point - position, pixel);
}

bool Camera::VanishingPointOf(const cv::Vec3d& direction, cv::Point2d* pixel) const {
  return ToPixel(*this, direction, pixel);
}

}  // namespace trellon::scenes
